// Key forming and the accessors both value lists share.
#pragma once

#include <cstdio>
#include <string>

#include "foundation/UVarEncrypt.h"
#include "foundation/tnutils.h"

namespace varlist {

// Puts the index into the format: "SVR_SHPITMCNT%d" with 3 gives "SVR_SHPITMCNT3". The format must
// hold exactly one int conversion. snprintf cuts the result at 63 characters, so a longer format
// could lose its number and make different indexes share one key.
inline std::string key(const char* format, int i) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, i);
    return buffer;
}

// The temporary string from key lives until the end of the full expression, so its c_str() stays
// valid during the call. An absent key reads as 0 and cannot be told from a stored 0.
inline int getInt(UVarEncrypt* s, const char* format, int i) { return s->GetVarInt32(key(format, i).c_str(), 0); }
// Builds its key just as getInt does, so a value is found again only with the same format and
// index.
inline void setInt(UVarEncrypt* s, const char* format, int i, int v) { s->SetVarInt32(key(format, i).c_str(), v); }
inline std::string getText(UVarEncrypt* s, const char* format, int i) {
    return s->GetVarString(key(format, i).c_str(), "");
}
// The text is handed over as a C string, so it ends at its first NUL character.
inline void setText(UVarEncrypt* s, const char* format, int i, const std::string& v) {
    s->SetVarString(key(format, i).c_str(), v.c_str());
}
// values[0] goes under the number first, not under 0: with first = 1 and count = 3, the keys
// numbered 1 to 3 get values[0] to values[2]. The pointer carries no length, so count must not
// exceed the array's size.
inline void setInts(UVarEncrypt* s, const char* format, const int* values, int count, int first = 0) {
    for (int i = 0; i < count; ++i) setInt(s, format, first + i, values[i]);
}
// Takes its text by value, so ReplaceString is given a private copy and the caller's const string
// stays as it was. The AID and cross-link setters pass their text through here before storing it;
// the image URL setter does not.
inline std::string zeroForOA(std::string text) {
    tnutils::ReplaceString(text, "OA", "00");
    return text;
}

// The one instance of a list, built and filled with its defaults on first use. It is stored
// before init runs, so that init (and whatever it reaches) sees this instance.
template <class List, class Make>
List* instance(List*& slot, Make make) {
    // slot is a reference to the caller's static pointer, so the assignment below is visible to a
    // nested call at once. VarList::init calls getInstance itself; that call finds the pointer set
    // and returns the list, still partly filled. Were slot set only after init, each nested call
    // would build another list and recurse without end.
    if (slot == nullptr) {
        slot = make();
        // The result of init is not looked at; the list stays in place whatever it returns.
        slot->init();
    }
    return slot;
}

// With an empty slot this does nothing, since deleting a null pointer has no effect, so it may be
// called twice or before first use.
template <class List>
void purge(List*& slot) {
    // The slot is cleared before the delete, so code reached from the destructor cannot pick up
    // the half-destroyed list through it.
    List* old = slot;
    slot = nullptr;
    delete old;
}

// The identity and cross-promotion values every list starts from.
template <class List>
void initShared(List* list) {
    // The setters are called by name on the template type, so a list class that lacks one fails to
    // compile when this is instantiated. Version and AID are not set here and keep their getters'
    // defaults.
    list->setSVR_VAR_DeviceId("");
    list->setSVR_VAR_Country("");
    list->setSVR_VAR_Language("");
    // Both flags start off and are stored as 0; their getters answer true only for a stored 1.
    list->setCrossOn(false);
    list->setCross_Svr_OK(false);
    // Only index 0 is given a value; other indexes stay absent and fall back to the default in
    // getText.
    list->setCross_ImgUrl("", 0);
    list->setCross_Link("", 0);
}

}  // namespace varlist

// Accessor pairs of an indexed integer family.
#define VARLIST_INT_FAMILY(Class, Getter, Setter, Format)                                  \
    int Class::Getter(int i) { return varlist::getInt(this, Format, i); }                  \
    void Class::Setter(int i, int v) { varlist::setInt(this, Format, i, v); }

// The identity, version and cross-promotion accessors both lists share.
#define VARLIST_COMMON(Class)                                                                          \
    std::string Class::getSVR_VAR_DeviceId() { return GetVarString("SVR_DEVIDEID", ""); }                \
    void Class::setSVR_VAR_DeviceId(const std::string& v) { SetVarString("SVR_DEVIDEID", v.c_str()); }   \
    std::string Class::getSVR_VAR_Country() { return GetVarString("SVR_COUNTRY", "none"); }              \
    void Class::setSVR_VAR_Country(const std::string& v) { SetVarString("SVR_COUNTRY", v.c_str()); }     \
    std::string Class::getSVR_VAR_Language() { return GetVarString("SVR_LANGUAGE", "en"); }              \
    void Class::setSVR_VAR_Language(const std::string& v) { SetVarString("SVR_LANGUAGE", v.c_str()); }   \
    int Class::getSVR_VAR_Version() { return GetVarInt32("SVR_VERSION", 0); }                            \
    void Class::setSVR_VAR_Version(int v) { SetVarInt32("SVR_VERSION", v); }                             \
    std::string Class::getSVR_VAR_AID() { return GetVarString("SVR_AID", ""); }                          \
    void Class::setSVR_VAR_AID(const std::string& v) {                                                   \
        SetVarString("SVR_AID", varlist::zeroForOA(v).c_str());                                          \
    }                                                                                                    \
    bool Class::getCrossOn() { return GetVarInt32("SVR_CRSS_LINK_ON", 0) == 1; }                         \
    void Class::setCrossOn(bool on) { SetVarInt32("SVR_CRSS_LINK_ON", on ? 1 : 0); }                     \
    bool Class::getCross_Svr_OK() { return GetVarInt32("SVR_CRSS_SVR_OK", 0) == 1; }                     \
    void Class::setCross_Svr_OK(bool ok) { SetVarInt32("SVR_CRSS_SVR_OK", ok ? 1 : 0); }                 \
    std::string Class::getCross_ImgUrl(int i) { return varlist::getText(this, "SVR_CRSS_IMG_URL%d", i); } \
    void Class::setCross_ImgUrl(const std::string& t, int i) {                                           \
        varlist::setText(this, "SVR_CRSS_IMG_URL%d", i, t);                                              \
    }                                                                                                    \
    std::string Class::getCross_Link(int i) { return varlist::getText(this, "SVR_CRSS_LNK%d", i); }      \
    void Class::setCross_Link(const std::string& t, int i) {                                             \
        varlist::setText(this, "SVR_CRSS_LNK%d", i, varlist::zeroForOA(t));                             \
    }                                                                                                    \
    std::string Class::getShop_ItemPriceString(int i) {                                                  \
        return varlist::getText(this, "SVR_SHPITMPRCESTR%d", i);                                         \
    }                                                                                                    \
    void Class::setShop_ItemPriceString(int i, const std::string& t) {                                   \
        varlist::setText(this, "SVR_SHPITMPRCESTR%d", i, t);                                             \
    }                                                                                                    \
    void Class::setInitVar() {                                                                           \
        setSVR_VAR_DeviceId(getDeviceUuid());                                                            \
        setSVR_VAR_Country(getDeviceCountry());                                                          \
        setSVR_VAR_Language(getDeviceLanguage());                                                        \
    }
