// Server-tunable values shared by both games and those of the Mahjong game, under "SVR_"
// keys, with the device's identity, country and language. Filled with built-in defaults on
// first use; nothing is saved.
#pragma once

#include <string>

#include "foundation/UVarEncrypt.h"

class VarList_mh : public UVarEncrypt {
public:
    static VarList_mh* getInstance();
    static void purgeSharedVarLIst();

    ~VarList_mh() override;

    bool init();
    // Device identity, country and language from the Java side.
    void setInitVar();

    std::string getSVR_VAR_DeviceId();
    void setSVR_VAR_DeviceId(const std::string& value);
    std::string getSVR_VAR_Country();  // "none" when unset or empty
    void setSVR_VAR_Country(const std::string& value);
    std::string getSVR_VAR_Language();  // "en" when unset or empty
    void setSVR_VAR_Language(const std::string& value);
    int getSVR_VAR_Version();
    void setSVR_VAR_Version(int value);
    std::string getSVR_VAR_AID();
    void setSVR_VAR_AID(const std::string& value);  // "OA" becomes "00"

    bool getCrossOn();
    void setCrossOn(bool on);
    bool getCross_Svr_OK();
    void setCross_Svr_OK(bool ok);
    std::string getCross_ImgUrl(int i);
    void setCross_ImgUrl(const std::string& text, int i);
    std::string getCross_Link(int i);
    void setCross_Link(const std::string& text, int i);  // "OA" becomes "00"

    int getShop_ItemCnt(int i);
    void setShop_ItemCnt(int i, int v);
    int getShop_ItemPrice(int i);
    void setShop_ItemPrice(int i, int v);
    std::string getShop_ItemPriceString(int i);
    void setShop_ItemPriceString(int i, const std::string& text);
    int getBuy_ItemCount(int i);
    void setBuy_ItemCount(int i, int v);
    int getBuy_ItemPrice(int i);
    void setBuy_ItemPrice(int i, int v);
    int getBuy_CardPrice(int i);
    void setBuy_CardPrice(int i, int v);
    int getDayGift_ItemCount(int i);
    void setDayGift_ItemCount(int i, int v);
    int get_ItemOpenStage(int i);
    void set_ItemOpenStage(int i, int v);
    int getBuy_ContinuePrice(int i);
    void setBuy_ContinuePrice(int i, int v);
    int getTreasure_Gift_RubyCnt(int i);
    void setTreasure_Gift_RubyCnt(int i, int v);
    int getTreasure_Gift_Hint(int i);
    void setTreasure_Gift_Hint(int i, int v);
    int getTreasure_Gift_Shuffle(int i);
    void setTreasure_Gift_Shuffle(int i, int v);
    int getTreasure_Gift_Bomb(int i);
    void setTreasure_Gift_Bomb(int i, int v);
    int getReward_StageStarGold(int i);
    void setReward_StageStarGold(int i, int v);
    int getReward_ArcadeStarGold(int i);
    void setReward_ArcadeStarGold(int i, int v);
    int getReward_ArcadeStarRemoveCnt(int i);
    void setReward_ArcadeStarRemoveCnt(int i, int v);
    int getReward_MultiStarGold(int i);
    void setReward_MultiStarGold(int i, int v);
    int getTutor_EndPage(int n);
    void setTutor_EndPage(int n, int v);

private:
    VarList_mh();
};
