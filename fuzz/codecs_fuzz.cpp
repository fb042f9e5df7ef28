// The kit's codecs on outside bytes: base64, SEED-CBC decryption (and encryption back), the
// value store, the save blobs' hex text and the calendar fields of a saved time.
#include <cstring>
#include <string>
#include <vector>

#include "core/SaveJson.h"
#include "foundation/UVarEncrypt.h"
#include "foundation/base64.h"
#include "foundation/tnutils.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzzsupport::text(data, size);

    const std::string decoded = base64_decode(text);
    const std::string again = base64_encode(reinterpret_cast<const unsigned char*>(decoded.data()),
                                            static_cast<unsigned>(decoded.size()));
    if (base64_decode(again) != decoded) __builtin_trap();

    // Exactly the input's size: a write past it is a finding.
    static const char kKey[] = "0123456789abcdef";
    static const char kIv[16] = {1, 2, 3};
    std::vector<char> out(size > 0 ? size : 1);
    const int n = tnutils::SEED_CBC_PKCS5_DECRYPT(kKey, kIv, text.data(), static_cast<int>(size), out.data());
    if (n > static_cast<int>(size)) __builtin_trap();
    if (n >= 0) {
        std::vector<char> back(static_cast<size_t>(n) + 16);
        const int m = tnutils::SEED_CBC_PKCS5_ENCRYPT(kKey, kIv, out.data(), n, back.data());
        if (m != static_cast<int>(size) || std::memcmp(back.data(), text.data(), size) != 0) __builtin_trap();
    }

    UVarEncrypt store;
    store.SetVar("k", text.data(), static_cast<int>(size));
    store.GetVarString("k");
    store.GetVarInt32("k");
    store.GetVarInt64("k");

    savehex::decode(text.c_str());

    if (size >= 28) {
        _timeData d;
        std::memcpy(&d, data, sizeof d < size ? sizeof d : size);
        const long long t = tnutils::_gettimems(&d);
        if (t != -1) {
            // The ms field is added as it stands, so the instant may fall outside the years the
            // fields were checked against; inside them it converts back.
            _timeData back{};
            tnutils::gettime(&back, t);
            if (back.year >= 1 && back.year <= 9999 && tnutils::_gettimems(&back) != t) __builtin_trap();
        }
    }
    return 0;
}
