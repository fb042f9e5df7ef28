// What the kit needs of the application's manager: the screen scale factors and the
// sound effects. The manager registers itself at start-up; until then the kit uses a
// scale of 1 and plays nothing.
#pragma once

class TnAppLink {
public:
    virtual ~TnAppLink() {}
    virtual float screenScaleX() = 0;
    virtual float screenScaleY() = 0;
    // Returns the effect id, 0 when nothing was played.
    virtual unsigned int playSoundEffect(const char* key) = 0;
};

namespace tnapp {

void setLink(TnAppLink* link);  // not owned; nullptr unregisters
TnAppLink* getLink();

float screenScaleX();
float screenScaleY();
unsigned int playSoundEffect(const char* key);

}  // namespace tnapp
