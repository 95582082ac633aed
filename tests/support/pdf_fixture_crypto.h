// Cryptography of the PDF standard security handler, for test fixtures only.
//
// MD5 and RC4 are written out here so that the fixture needs no crypto library.
// Byte buffers are std::string: every char is one byte, no text meaning.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pdf_fixture::crypto {

// 16-byte MD5 digest of `data`.
std::string md5(std::string_view data);

// RC4 keystream XOR `data`; the same call encrypts and decrypts.
std::string rc4(std::string_view key, std::string_view data);

// The standard security handler in its RC4 revisions: 2 (40-bit key) and 3 (40 to 128-bit).
struct rc4_handler {
    int revision = 3;
    std::size_t key_bytes = 16;  // 5 for revision 2
};

// The password padded or cut to 32 bytes with the handler's fixed padding string.
std::string padded_password(std::string_view password);

// The /O entry (32 bytes). An empty owner password means "same as the user password".
std::string owner_entry(const rc4_handler& handler, std::string_view owner_password,
                        std::string_view user_password);

// The document's file key from the user password, /O, /P and the first /ID string.
std::string file_key(const rc4_handler& handler, std::string_view user_password,
                     std::string_view owner_entry, std::int32_t permissions,
                     std::string_view first_id);

// The /U entry (32 bytes) for a file key.
std::string user_entry(const rc4_handler& handler, std::string_view file_key,
                       std::string_view first_id);

// Key for the strings and streams of one object.
std::string object_key(std::string_view file_key, int object_number, int generation);

}  // namespace pdf_fixture::crypto
