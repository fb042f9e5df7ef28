// The game-services command channel: every command to the platform's game services and to
// the versus transport, as a JSON object, answered at once with a JSON reply. Later results
// come back as game messages through AppManager's queue.
#pragma once

#include <json/json.h>

// Invitation and start commands are answered here, "startmatch", "leavematch", "sndmsg" and
// "sndmsgun" go to PhotonManager (always {"ret_code":"0"}), everything else to the Java side,
// whose reply is returned parsed; {"ret_code":"50001"} when it cannot be reached or read.
Json::Value tnPlayGameMessage(const Json::Value& command);
// Sends a binary turn record to the opponent; nothing is sent above 32 767 bytes.
void sendMultiByte(unsigned char* data, unsigned int length);
// Stops the transport and destroys it (application shutdown).
void purgePhotonManager();
// An empty hook of the menu's panels.
void plusBtn_visible(bool a, bool b);
