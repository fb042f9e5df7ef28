// Documents downloaded at launch: the policy version, the more-games catalogue and its
// category, the cross-promotion list and the notification list.
#include "engine/KeyValueStore.h"
#include "http/FakeTransport.h"
#include "startup/AgreeManager.h"
#include "startup/CrossManager.h"
#include "startup/MoreManager.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzzsupport::world();
    // A fresh fake transport: the images a document names are asked for and never answered.
    http::FakeTransport::install();
    const std::string text = fuzzsupport::text(data + 1, size - 1);
    switch (data[0] % 5) {
        case 0: AgreeManager::getInstance()->json_proc(text); break;
        case 1: MoreManager::getInstance()->setMoreJson_main(text); break;
        case 2: MoreManager::getInstance()->setMoreJson(text); break;
        case 3: {
            CrossManager* c = CrossManager::getInstance();
            c->setAID("com.own.game");
            c->setCountry("KR");
            c->setPlayCnt(5);
            c->setCrossJson(text);
            break;
        }
        default: CrossManager::getInstance()->setCrossCDNJson(text); break;
    }
    fuzzsupport::world().step(1);
    MoreManager::closeInstance();
    return 0;
}
