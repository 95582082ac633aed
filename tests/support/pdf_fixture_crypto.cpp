// MD5, RC4 and the key computations of the PDF standard security handler (RC4 revisions).
//
// How an encrypted document is built from two passwords:
//
//   owner pw --pad--> MD5 (x51 for rev 3) --first n bytes--> RC4 key K_o
//   user pw  --pad--> RC4 with K_o (then 19 more passes with K_o XOR i for rev 3) = /O
//
//   pad(user pw) | /O | /P (4 bytes, low byte first) | /ID[0]
//            --MD5 (then 50 x MD5 of the first n bytes for rev 3)--> file key (n bytes)
//
//   rev 2: /U = RC4(file key, padding string)
//   rev 3: /U = RC4 passes (file key XOR i, i = 0..19) over MD5(padding | /ID[0]),
//          followed by 16 filler bytes
//
//   object key = first min(n + 5, 16) bytes of MD5(file key | object number (3 bytes,
//                low byte first) | generation (2 bytes, low byte first))
//
// A reader that knows the user password recomputes the file key and checks /U; a reader that
// knows the owner password first recovers the user password from /O.
#include "pdf_fixture_crypto.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pdf_fixture::crypto {
namespace {

constexpr std::size_t kPasswordBytes = 32;
constexpr std::array<unsigned char, kPasswordBytes> kPadding = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

constexpr int kRevision3HashRounds = 50;
constexpr int kRevision3CipherRounds = 20;  // the first pass plus 19 with altered keys
constexpr std::size_t kMaxObjectKeyBytes = 16;

// ---- MD5 -------------------------------------------------------------------------------

constexpr std::array<std::uint32_t, 64> kMd5Sines = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};

constexpr std::array<int, 64> kMd5Shifts = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
    14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    4,  11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

std::uint32_t rotate_left(std::uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

void md5_block(std::array<std::uint32_t, 4>& state, const unsigned char* block) {
    std::array<std::uint32_t, 16> words{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = std::uint32_t{block[i * 4]} | (std::uint32_t{block[i * 4 + 1]} << 8) |
                   (std::uint32_t{block[i * 4 + 2]} << 16) |
                   (std::uint32_t{block[i * 4 + 3]} << 24);
    }
    auto [a, b, c, d] = state;
    for (std::size_t i = 0; i < 64; ++i) {
        std::uint32_t f = 0;
        std::size_t g = 0;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const std::uint32_t rotated = rotate_left(a + f + kMd5Sines[i] + words[g], kMd5Shifts[i]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

std::string xor_key(std::string_view key, unsigned char value) {
    std::string altered(key);
    for (char& byte : altered) {
        byte = static_cast<char>(static_cast<unsigned char>(byte) ^ value);
    }
    return altered;
}

// Revision 3 runs RC4 twenty times, the i-th time with every key byte XOR i.
std::string rc4_rounds(const rc4_handler& handler, std::string_view key, std::string data) {
    const int rounds = handler.revision >= 3 ? kRevision3CipherRounds : 1;
    for (int i = 0; i < rounds; ++i) {
        data = rc4(xor_key(key, static_cast<unsigned char>(i)), data);
    }
    return data;
}

std::string little_endian(std::uint32_t value, std::size_t bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    return out;
}

std::string padding_string() {
    return {reinterpret_cast<const char*>(kPadding.data()), kPadding.size()};
}

}  // namespace

std::string md5(std::string_view data) {
    std::array<std::uint32_t, 4> state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::string message(data);
    const std::uint64_t bit_length = static_cast<std::uint64_t>(data.size()) * 8;
    message.push_back(static_cast<char>(0x80));
    while (message.size() % 64 != 56) {
        message.push_back('\0');
    }
    message += little_endian(static_cast<std::uint32_t>(bit_length), 4);
    message += little_endian(static_cast<std::uint32_t>(bit_length >> 32), 4);
    for (std::size_t offset = 0; offset < message.size(); offset += 64) {
        md5_block(state, reinterpret_cast<const unsigned char*>(message.data() + offset));
    }
    std::string digest;
    for (std::uint32_t word : state) {
        digest += little_endian(word, 4);
    }
    return digest;
}

std::string rc4(std::string_view key, std::string_view data) {
    std::array<unsigned char, 256> s{};
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<unsigned char>(i);
    }
    if (!key.empty()) {
        unsigned char j = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            j = static_cast<unsigned char>(j + s[i] + static_cast<unsigned char>(key[i % key.size()]));
            std::swap(s[i], s[j]);
        }
    }
    std::string out(data);
    unsigned char i = 0;
    unsigned char j = 0;
    for (char& byte : out) {
        i = static_cast<unsigned char>(i + 1);
        j = static_cast<unsigned char>(j + s[i]);
        std::swap(s[i], s[j]);
        const unsigned char k = s[static_cast<unsigned char>(s[i] + s[j])];
        byte = static_cast<char>(static_cast<unsigned char>(byte) ^ k);
    }
    return out;
}

std::string padded_password(std::string_view password) {
    std::string padded(password.substr(0, std::min(password.size(), kPasswordBytes)));
    padded += padding_string().substr(0, kPasswordBytes - padded.size());
    return padded;
}

std::string owner_entry(const rc4_handler& handler, std::string_view owner_password,
                        std::string_view user_password) {
    const std::string_view owner = owner_password.empty() ? user_password : owner_password;
    std::string hash = md5(padded_password(owner));
    if (handler.revision >= 3) {
        for (int i = 0; i < kRevision3HashRounds; ++i) {
            hash = md5(hash);
        }
    }
    const std::string key = hash.substr(0, handler.key_bytes);
    return rc4_rounds(handler, key, padded_password(user_password));
}

std::string file_key(const rc4_handler& handler, std::string_view user_password,
                     std::string_view owner_entry, std::int32_t permissions,
                     std::string_view first_id) {
    std::string input = padded_password(user_password);
    input += owner_entry;
    input += little_endian(static_cast<std::uint32_t>(permissions), 4);
    input += first_id;
    std::string hash = md5(input);
    if (handler.revision >= 3) {
        for (int i = 0; i < kRevision3HashRounds; ++i) {
            hash = md5(hash.substr(0, handler.key_bytes));
        }
    }
    return hash.substr(0, handler.key_bytes);
}

std::string user_entry(const rc4_handler& handler, std::string_view file_key,
                       std::string_view first_id) {
    if (handler.revision < 3) {
        return rc4(file_key, padding_string());
    }
    std::string hashed = md5(padding_string() + std::string(first_id));
    std::string entry = rc4_rounds(handler, file_key, hashed);
    entry += padding_string().substr(0, kPasswordBytes - entry.size());  // filler
    return entry;
}

std::string object_key(std::string_view file_key, int object_number, int generation) {
    std::string input(file_key);
    input += little_endian(static_cast<std::uint32_t>(object_number), 3);
    input += little_endian(static_cast<std::uint32_t>(generation), 2);
    return md5(input).substr(0, std::min(file_key.size() + 5, kMaxObjectKeyBytes));
}

}  // namespace pdf_fixture::crypto
