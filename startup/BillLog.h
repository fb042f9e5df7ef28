// Fire-and-forget purchase report to the maker's report server over TCP: one 40-byte record
// per report, sent from a thread of its own. The server address and the payload mask byte
// come from startupConfig(). Callers start one report at a time.
#pragma once

#include <string>

extern std::string g_strPhoneNo;
extern std::string g_strGameKind;
extern std::string g_strBillCode;
extern int g_billMoney;
extern bool g_billTest;

// Stores the values and starts the report thread; 0 when the thread started.
int BillLog_Connect(const char* phoneNo, const char* gameKind, const char* billCode, int billMoney, bool test);
void* BillthreadFunc(void* arg);
// Sends every byte, repeating after partial sends; true when all went out (or length is 0).
bool _billsend(int socket, char* data, int length);
// a is the most significant byte.
int _billmakeint(char a, char b, char c, char d);
void BillLog_Close();
