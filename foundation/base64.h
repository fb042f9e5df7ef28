// Base64 with the standard alphabet and "=" padding, no line breaks.
#pragma once

#include <string>

std::string base64_encode(const unsigned char* bytes, unsigned int length);
// Decodes from the start and stops at the first "=" or character outside the alphabet.
std::string base64_decode(const std::string& text);
