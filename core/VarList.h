// Server-tunable values of the Shisen-sho game under "SVR_" keys, with built-in defaults;
// nothing is saved.
#pragma once

#include <string>

#include "foundation/UVarEncrypt.h"

// Declares no fields of its own: each value lives in the inherited store under a key, and the
// accessors are a typed view of it. Indexes are not range-checked; an integer whose index was
// never set reads as 0.
class VarList : public UVarEncrypt {
public:
    static VarList* getInstance();
    static void purgeSharedVarLIst();

    ~VarList() override;

    // Called by getInstance on first use. Calling it again puts the defaults back over values set
    // since.
    bool init();
    void setInitVar();

    std::string getSVR_VAR_DeviceId();
    void setSVR_VAR_DeviceId(const std::string& value);
    std::string getSVR_VAR_Country();
    void setSVR_VAR_Country(const std::string& value);
    std::string getSVR_VAR_Language();
    void setSVR_VAR_Language(const std::string& value);
    // Not given a value by init, so it reads 0 until set.
    int getSVR_VAR_Version();
    void setSVR_VAR_Version(int value);
    std::string getSVR_VAR_AID();
    void setSVR_VAR_AID(const std::string& value);

    bool getCrossOn();
    void setCrossOn(bool on);
    bool getCross_Svr_OK();
    void setCross_Svr_OK(bool ok);
    std::string getCross_ImgUrl(int i);
    // The text setters take the index last, while the integer setters take it first.
    void setCross_ImgUrl(const std::string& text, int i);
    std::string getCross_Link(int i);
    void setCross_Link(const std::string& text, int i);

    int getShop_ItemCnt(int i);
    void setShop_ItemCnt(int i, int v);
    int getShop_ItemPrice(int i);
    void setShop_ItemPrice(int i, int v);
    // Kept under a key apart from the integer price, so changing one leaves the other as it was.
    std::string getShop_ItemPriceString(int i);
    void setShop_ItemPriceString(int i, const std::string& text);
    int getBuy_ItemCount(int i);
    void setBuy_ItemCount(int i, int v);
    int getBuy_ItemPrice(int i);
    void setBuy_ItemPrice(int i, int v);
    int getBuy_CardPrice(int i);
    void setBuy_CardPrice(int i, int v);
    int getBuy_OneItemPrice(int i);
    void setBuy_OneItemPrice(int i, int v);
    int getDayGift_ItemCount(int i);
    void setDayGift_ItemCount(int i, int v);
    int get_ItemOpenStage(int i);
    void set_ItemOpenStage(int i, int v);
    int getBuy_ContinuePrice(int i);
    void setBuy_ContinuePrice(int i, int v);
    int getTutor_EndPage(int n);
    void setTutor_EndPage(int n, int v);

private:
    // Private, so getInstance is the way to obtain a list.
    VarList();
};
