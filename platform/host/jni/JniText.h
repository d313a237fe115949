#pragma once
// Text across the language boundary. The game's strings are UTF-8 and may hold any byte, NUL
// included; the Java VM's own "UTF" calls speak modified UTF-8 (NUL as two bytes, characters
// outside the basic plane as two three-byte halves) and reject what is not. So text always goes
// as UTF-16: a NUL stays a NUL, a character outside the basic plane a surrogate pair, and bytes
// that are not UTF-8 become U+FFFD instead of reaching the VM.

#include <jni.h>
#include <string>
#include <string_view>

namespace sq::jni
{
std::u16string Utf16FromUtf8(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view utf16);

// A new local reference; null only when the VM is out of memory (its exception is then pending).
jstring NewJavaString(JNIEnv* env, std::string_view utf8);
// Empty for null.
std::string FromJavaString(JNIEnv* env, jstring text);
} // namespace sq::jni
