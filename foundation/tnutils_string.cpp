/*
 * Converts between numbers and text and does small string jobs such as comparing, replacing,
 * changing case, splitting and widening. The integer conversions into a caller's buffer share
 * templates that collect digits lowest first and then reverse them, while the forms without an
 * output argument fill a static buffer from its end. Digit grouping and the exponent in dtoa reuse
 * those templates. Functions that write through a char pointer take no size, so the caller must
 * supply room for the longest result.
 */
#include "foundation/tnutils.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// Digit table centred on '0' so that a negative remainder picks its digit without
// negating the value (the most negative value converts correctly).
const char kDigits[] = "zyxwvutsrqponmlkjihgfedcba9876543210123456789abcdefghijklmnopqrstuvwxyz";

void reverseText(char* first, char* last) {
    while (first < last) {
        char c = *first;
        *first++ = *last;
        *last-- = c;
    }
}

// Any base outside 2 to 36 gives an empty text. The longest 64-bit result, the lowest value in
// base 2, takes 64 digits, a sign and the terminator: 66 chars.
template <typename T>
char* signedToText(T value, char* out, int base) {
    if (base < 2 || base > 36) {
        *out = '\0';
        return out;
    }
    char* p = out;
    T v = value;
    do {
        // Division truncates toward zero, so the remainder has the sign of v: -123 in base 10
        // gives q = -12 and remainder -3, and index 32 of the table holds '3'.
        T q = v / base;
        *p++ = kDigits[35 + static_cast<int>(v - q * base)];
        v = q;
    } while (v != 0);
    // The sign goes last because the reversal below moves it to the front.
    if (value < 0) *p++ = '-';
    *p = '\0';
    reverseText(out, p - 1);
    return out;
}

template <typename T>
char* unsignedToText(T value, char* out, int base) {
    if (base < 2 || base > 36) {
        *out = '\0';
        return out;
    }
    char* p = out;
    do {
        *p++ = kDigits[35 + static_cast<int>(value % static_cast<T>(base))];
        value /= static_cast<T>(base);
    } while (value != 0);
    *p = '\0';
    reverseText(out, p - 1);
    return out;
}

// Static-buffer form: digits written backwards from position 30, at most 30 of them.
char* staticToText(char* buf, unsigned int value, int base) {
    buf[31] = '\0';
    if (base < 2 || base > 16) {
        buf[30] = '\0';
        return &buf[30];
    }
    if (value == 0) {
        buf[30] = '0';
        return &buf[30];
    }
    int i = 30;
    for (; value != 0 && i != 0; --i, value /= static_cast<unsigned int>(base))
        buf[i] = "0123456789abcdef"[value % static_cast<unsigned int>(base)];
    return &buf[i + 1];
}

}  // namespace

namespace tnutils {

bool iequals(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values other than EOF, hence the casts of chars that
        // may be signed.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

void findAndReplace(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;  // nothing to find; the call must end
    size_t pos = text.find(from);
    while (pos != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Resumes after the inserted text, so replacing "a" with "aa" ends instead of matching its
        // own output.
        pos = text.find(from, pos + to.size());
    }
}

void ReplaceString(std::string& text, const char* from, const char* to) {
    if (from == nullptr) return;
    findAndReplace(text, from, to != nullptr ? to : "");
}

// Changes ASCII letters in place, whatever the locale, and returns the length.
int xstrlor(char* s) {
    int n = 0;
    for (; s[n] != '\0'; ++n)
        if (s[n] >= 'A' && s[n] <= 'Z') s[n] = static_cast<char>(s[n] - 'A' + 'a');
    return n;
}

int xstrupr(char* s) {
    int n = 0;
    for (; s[n] != '\0'; ++n)
        if (s[n] >= 'a' && s[n] <= 'z') s[n] = static_cast<char>(s[n] - 'a' + 'A');
    return n;
}

std::wstring StringToWString(const std::string& s) {
    std::wstring w;
    w.reserve(s.size());
    // Sign-extends each byte, so 0xE9 becomes the wide form of -23; WStringToString keeps only the
    // low byte and so restores it.
    for (char c : s) w.push_back(static_cast<wchar_t>(static_cast<signed char>(c)));
    return w;
}

std::string WStringToString(const std::wstring& w) {
    std::string s;
    s.reserve(w.size());
    for (wchar_t c : w) s.push_back(static_cast<char>(static_cast<unsigned int>(c) & 0xFFu));
    return s;
}

// Appends to out without clearing it. Empty pieces between delimiters are kept but a trailing one
// is not: "a,,b," gives "a", "" and "b", and an empty text adds nothing.
void parse(std::vector<std::string>& out, const std::string& text, char delim) {
    std::istringstream in(text);
    std::string piece;
    while (std::getline(in, piece, delim)) out.push_back(piece);
}

std::vector<std::string>& str_split(const std::string& text, char delim, std::vector<std::string>& out) {
    parse(out, text, delim);
    return out;
}

std::vector<std::string> str_split(const std::string& text, char delim) {
    std::vector<std::string> out;
    str_split(text, delim, out);
    return out;
}

// strtok writes terminators into text and skips runs of delimiters, so text must be writable and
// no empty piece comes out.
std::vector<std::string> split(char* text, const char* delims) {
    std::vector<std::string> out;
    for (char* piece = std::strtok(text, delims); piece != nullptr; piece = std::strtok(nullptr, delims))
        out.emplace_back(piece);
    return out;
}

char* clarify_number(long long value, char* out) {
    char digits[64];
    signedToText(value, digits, 10);
    const char* src = digits;
    char* dst = out;
    if (*src == '-') *dst++ = *src++;
    size_t left = std::strlen(src);
    while (*src != '\0') {
        *dst++ = *src++;
        --left;
        // left counts the digits still to copy: 1234567 gets a comma after the 1 (6 left) and
        // after the 4 (3 left), giving 1,234,567.
        if (left > 0 && left % 3 == 0) *dst++ = ',';
    }
    *dst = '\0';
    return out;
}

// The value is read as unsigned, so -1 in base 16 gives "ffffffff". The next call of this overload
// overwrites the static buffer; copy the result to keep it.
char* itoa(int value, int base) {
    static char buf[32];
    return staticToText(buf, static_cast<unsigned int>(value), base);
}

char* itoa(unsigned int value, int base) {
    static char buf[32];
    return staticToText(buf, value, base);
}

char* itoa(int value, char* out, int base) { return signedToText(value, out, base); }
char* itoa(unsigned int value, char* out, int base) { return unsignedToText(value, out, base); }
char* ltoa(long long value, char* out, int base) { return signedToText(value, out, base); }
char* ltoa(unsigned long long value, char* out, int base) { return unsignedToText(value, out, base); }

void ftoa(double x, int decimals, char* out) {
    char format[] = "%.4f";
    // Overwrites the 4 in the format; counts outside 0 to 9 leave four decimals.
    if (decimals >= 0 && decimals <= 9) format[2] = static_cast<char>('0' + decimals);
    std::sprintf(out, format, x);
}

char* dtoa(char* out, double x) {
    if (std::isnan(static_cast<float>(x))) {
        std::strcpy(out, "nan");
        return out;
    }
    if (x == 0) {
        std::strcpy(out, "0");
        return out;
    }
    if (std::isinf(x)) {
        std::strcpy(out, x < 0 ? "-inf" : "inf");
        return out;
    }
    char* c = out;
    bool neg = x < 0;
    double n = neg ? -x : x;
    int m = static_cast<int>(std::log10(n));
    bool useExp = m >= 14 || m <= -9 || (neg && m >= 9);
    int e = 0;
    if (neg) *c++ = '-';
    if (useExp) {
        // The cast to int truncated toward zero, so small numbers need one less: 2.5e-10 has a
        // logarithm near -9.6, giving m = -9 and e = -10, which leaves n near 2.5.
        e = m < 0 ? m - 1 : m;
        // Scale in two steps near the bottom of the range, where 10^e itself underflows.
        n = e < -300 ? (n * 1e300) / std::pow(10.0, e + 300) : n / std::pow(10.0, e);
        // Keep one digit before the point where the logarithm landed on a power of ten.
        if (n >= 10) {
            n /= 10;
            ++e;
        } else if (n < 1) {
            n *= 10;
            --e;
        }
        m = 0;
    } else if (m < 0) {
        // Starting at the units writes the leading zero of a fraction such as 0.05.
        m = 0;
    }
    // The digit loop ends by itself; the bound on m only guards the output buffer.
    while ((m >= 0 || n > 1e-14) && m > -20) {
        double w = std::pow(10.0, m);
        if (w > 0) {
            int digit = static_cast<int>(std::floor(n / w));
            // Rounding in the division or the subtraction can push the quotient just outside 0 to
            // 9.
            if (digit > 9) digit = 9;
            if (digit < 0) digit = 0;
            n -= digit * w;
            *c++ = static_cast<char>('0' + digit);
        }
        // n is now what remains after the units digit, so a whole number gets no point.
        if (m == 0 && n > 0) *c++ = '.';
        --m;
    }
    if (useExp) {
        *c++ = 'e';
        if (e > 0) {
            *c++ = '+';
        } else {
            *c++ = '-';
            e = -e;
        }
        char digits[16];
        unsignedToText(static_cast<unsigned int>(e), digits, 10);
        for (const char* d = digits; *d != '\0'; ++d) *c++ = *d;
    }
    *c = '\0';
    return out;
}

bool isinf__(double) { return false; }

// Expects digits only: each character is folded in as its distance from '0', with no handling of
// signs or spaces.
long long my_atoll(char* s) {
    unsigned long long value = 0;  // wraps instead of overflowing
    for (; *s != '\0'; ++s) value = value * 10 + static_cast<unsigned long long>(*s - '0');
    return static_cast<long long>(value);
}

int result_Pow(int base, int exponent) {
    unsigned int r = 1;
    for (int i = 0; i < exponent; ++i) r *= static_cast<unsigned int>(base);
    return static_cast<int>(r);
}

// An exponent of 1 or less returns base itself, whereas result_Pow gives 1 for an exponent of 0 or
// less.
int pow_(int base, int exponent) {
    if (exponent <= 1) return base;
    return result_Pow(base, exponent);
}

}  // namespace tnutils
