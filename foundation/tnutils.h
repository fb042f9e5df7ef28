// The kit's free helpers: random numbers, calendar time, text, numbers, files,
// sprite shader effects and the SEED-CBC codec.
#pragma once

#include <string>
#include <vector>

namespace engine {
class Sprite;
class ShaderProgram;
}

// A broken-down time: milliseconds since 1970-01-01 00:00:00.000 of one wall clock,
// with no time zone applied.
struct _timeData {
    int ms;    // 0-999
    int sec;   // 0-59
    int min;   // 0-59
    int hour;  // 0-23
    int mday;  // 1-31
    int mon;   // 0-11
    int year;  // full year
};

namespace tnutils {

// ---- random generator (one shared sequence for the whole process) ----
void srand(unsigned int seed);
void srand();  // seeded with the device time in whole seconds
// Inline: the board shuffles draw hundreds of numbers per pass.
namespace detail {
struct RandState {
    unsigned int s, t;
};
extern RandState g_rand;
}  // namespace detail
inline unsigned int rand() {
    detail::RandState& g = detail::g_rand;
    const unsigned int r = (g.s >> 2) + (g.s << 2) + g.t;
    g.s = r;
    g.t = r + g.t;
    return r;
}

// ---- calendar time ----
void gettime(_timeData* out, long long t);
_timeData* _gmtime_r(const long long* t, _timeData* out);
long long _gettimems(_timeData* d);
void gettime2(_timeData* out, long long t);
bool IsLeapYear(int year);

// ---- text ----
bool iequals(const std::string& a, const std::string& b);
void ReplaceString(std::string& text, const char* from, const char* to);
void findAndReplace(std::string& text, const std::string& from, const std::string& to);
int xstrlor(char* s);
int xstrupr(char* s);
std::wstring StringToWString(const std::string& s);
std::string WStringToString(const std::wstring& s);

void parse(std::vector<std::string>& out, const std::string& text, char delim);
std::vector<std::string>& str_split(const std::string& text, char delim, std::vector<std::string>& out);
std::vector<std::string> str_split(const std::string& text, char delim);
std::vector<std::string> split(char* text, const char* delims);

// ---- numbers ----
char* clarify_number(long long value, char* out);  // out: at least 27 bytes
char* itoa(int value, int base);                    // static buffer
char* itoa(unsigned int value, int base);           // static buffer
char* itoa(int value, char* out, int base);
char* itoa(unsigned int value, char* out, int base);
char* ltoa(long long value, char* out, int base);
char* ltoa(unsigned long long value, char* out, int base);
void ftoa(double x, int decimals, char* out);
char* dtoa(char* out, double x);
bool isinf__(double x);
long long my_atoll(char* s);
int result_Pow(int base, int exponent);
int pow_(int base, int exponent);

// ---- files (names are relative to the engine's writable directory) ----
bool bExistFile(const char* path);
bool saveFile(const char* name, void* data, int length);
unsigned char* loadFile(const char* name, const char* mode, unsigned long* length);  // delete[] the result

// ---- sprite shader effects ----
// A program of the common vertex shader and the given fragment shader, attributes bound and linked;
// the caller owns the one reference.
engine::ShaderProgram* buildEffectProgram(const char* fragment);
void selectSprite(engine::Sprite* sprite);
void selectSprite2(engine::Sprite* sprite);
void graySprite(engine::Sprite* sprite);
void blurSprite(engine::Sprite* sprite);
void alphaSprite(engine::Sprite* sprite);
void bluralphaSprite(engine::Sprite* sprite);
void removeShader(engine::Sprite* sprite);

// ---- SEED-CBC with PKCS#5 padding (16-byte key and IV) ----
// Encryption takes at most 10239 bytes, decryption at most 102400; both return -1
// beyond those limits, and decryption returns -1 for a last block without valid padding.
int SEED_CBC_PKCS5_ENCRYPT(const char* key, const char* iv, const char* in, int length, char* out);
int SEED_CBC_PKCS5_DECRYPT(const char* key, const char* iv, const char* in, int length, char* out);

}  // namespace tnutils
