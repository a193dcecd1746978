/*
 * Turns a plain mission file into an AES-256-GCM enciphered one and back. An enciphered file is an
 * 8-byte mark, a 12-byte nonce, the enciphered text and a 16-byte tag, so both directions share
 * the size constants and must change together. Each reads its whole input into memory, takes the
 * key from the file named by an environment variable, gets the OpenSSL functions through crypto(),
 * and writes a result only after the cipher steps succeed. Failure is a false return, with the
 * reason in the caller's error string if one was given.
 */
#include <TaskRunner/MissionCipher.h>

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/PathHelpers.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace Vel {
namespace TaskRunner {

namespace {

// The array has nine bytes with its terminating zero; kMagicSize keeps that zero out of the file
// and out of the comparison.
constexpr char kMagic[] = "VELMLIB1";
constexpr size_t kMagicSize = 8;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr size_t kKeySize = 32;
// Mission files are small; a larger file is not a mission file.
constexpr size_t kLargestFile = 64u * 1024u * 1024u;

using Bytes = std::vector<unsigned char>;

// Always returns false, so a caller can set the reason and leave in one statement; a null error
// drops the reason.
bool fail(std::string* error, const std::string& reason)
{
    if (error != nullptr)
        *error = reason;
    return false;
}

bool readWholeFile(const std::string& path, Bytes& bytes)
{
    std::ifstream in(toNativePath(path), std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    // tellg gives -1 on failure, which must be caught before the unsigned cast. The limit also
    // keeps the lengths within int, which the EVP calls take.
    if (size < 0 || static_cast<unsigned long long>(size) > kLargestFile)
        return false;
    in.seekg(0, std::ios::beg);
    bytes.resize(static_cast<size_t>(size));
    // An empty vector may have a null data pointer, so an empty file skips the read and still
    // counts as read.
    if (size > 0)
        in.read(reinterpret_cast<char*>(bytes.data()), size);
    // A short read sets the fail bit, so a file that shrank after it was measured is reported as a
    // failure.
    return static_cast<bool>(in);
}

// Writes the bytes to a new file with the given mode; the file is removed
// again when any write fails.
bool writeNewFile(const std::string& path, const Bytes& bytes, mode_t mode)
{
    // O_EXCL refuses a path that already exists. Returning here, before the unlink below, leaves
    // that existing file alone.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        done += static_cast<size_t>(n);
    }
    // A delayed write error can first show up at close, so its result counts too.
    if (::close(fd) != 0)
        ok = false;
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Takes a file of exactly 32 bytes as the raw key, even if it looks like text; otherwise 64
// hexadecimal digits are expected, with blanks and line ends around them ignored. So 64 digits and
// a newline, 65 bytes, are accepted.
bool loadKey(Bytes& key, std::string* error)
{
    const char* keyFile = std::getenv(kMissionKeyVariable);
    if (keyFile == nullptr || keyFile[0] == '\0')
        return fail(error, std::string("no key file: the environment variable ") + kMissionKeyVariable
                + " names none");
    Bytes raw;
    if (!readWholeFile(keyFile, raw)) {
        // Reading has already failed here; stat only decides which of the two messages fits.
        struct stat info {};
        if (::stat(toNativePath(keyFile).c_str(), &info) != 0)
            return fail(error, std::string("no key file: ") + keyFile + " does not exist");
        return fail(error, std::string("cannot read the key file ") + keyFile);
    }
    // Built before the trimming below, so the message gives the size of the file itself.
    const std::string wrongLength = std::string("key of the wrong length: the key file ") + keyFile + " holds "
        + std::to_string(raw.size()) + " bytes, not 32 bytes or 64 hexadecimal digits";
    if (raw.size() == kKeySize) {
        key = raw;
        return true;
    }
    std::string text(raw.begin(), raw.end());
    size_t first = text.find_first_not_of(" \t\r\n");
    size_t last = text.find_last_not_of(" \t\r\n");
    // A file of nothing but blanks is left as it is and is refused by the length or the digit
    // check.
    if (first != std::string::npos)
        text = text.substr(first, last - first + 1);
    if (text.size() != 2 * kKeySize)
        return fail(error, wrongLength);
    key.resize(kKeySize);
    for (size_t i = 0; i < kKeySize; ++i) {
        int high = hexValue(text[2 * i]);
        int low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return fail(error, std::string("the key file ") + keyFile
                    + " holds 64 characters that are not all hexadecimal digits");
        // The first digit of each pair is the high half: "4f" gives 4 * 16 + 15 = 79.
        key[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

// The cipher library's functions, looked up when a mission file is first
// enciphered or deciphered: most runs read plain mission files, and loading
// the library with every process would add its relocations to the start-up
// of every mission.
struct Crypto {
    bool loaded = false;
    // decltype only takes the type from the OpenSSL header, so naming the function here does not
    // make the program need its symbol at link time.
    decltype(&::EVP_CIPHER_CTX_new) ctxNew = nullptr;
    decltype(&::EVP_CIPHER_CTX_free) ctxFree = nullptr;
    decltype(&::EVP_CIPHER_CTX_ctrl) ctxCtrl = nullptr;
    decltype(&::EVP_aes_256_gcm) aes256Gcm = nullptr;
    decltype(&::EVP_EncryptInit_ex) encryptInit = nullptr;
    decltype(&::EVP_EncryptUpdate) encryptUpdate = nullptr;
    decltype(&::EVP_EncryptFinal_ex) encryptFinal = nullptr;
    decltype(&::EVP_DecryptInit_ex) decryptInit = nullptr;
    decltype(&::EVP_DecryptUpdate) decryptUpdate = nullptr;
    decltype(&::EVP_DecryptFinal_ex) decryptFinal = nullptr;
    decltype(&::RAND_bytes) randBytes = nullptr;
};

template <class Function>
bool lookUp(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// The loaded functions, or null (with the reason) when the library or one
// of them cannot be had. The library stays loaded for the process.
const Crypto* crypto(std::string* error)
{
    static Crypto functions;
    static std::once_flag once;
    // A failed load also counts as the one call: later callers get the same failure and the
    // library is not tried again.
    std::call_once(once, [] {
        void* library = ::dlopen(VEL_CRYPTO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        Crypto& f = functions;
        // The chain stops at the first missing function and loaded stays false, so a half-filled
        // table is never handed out.
        f.loaded = lookUp(library, "EVP_CIPHER_CTX_new", f.ctxNew) && lookUp(library, "EVP_CIPHER_CTX_free", f.ctxFree)
            && lookUp(library, "EVP_CIPHER_CTX_ctrl", f.ctxCtrl) && lookUp(library, "EVP_aes_256_gcm", f.aes256Gcm)
            && lookUp(library, "EVP_EncryptInit_ex", f.encryptInit)
            && lookUp(library, "EVP_EncryptUpdate", f.encryptUpdate)
            && lookUp(library, "EVP_EncryptFinal_ex", f.encryptFinal)
            && lookUp(library, "EVP_DecryptInit_ex", f.decryptInit)
            && lookUp(library, "EVP_DecryptUpdate", f.decryptUpdate)
            && lookUp(library, "EVP_DecryptFinal_ex", f.decryptFinal) && lookUp(library, "RAND_bytes", f.randBytes);
    });
    if (!functions.loaded) {
        fail(error, std::string("the cipher library ") + VEL_CRYPTO_LIBRARY + " cannot be loaded");
        return nullptr;
    }
    return &functions;
}

// Owns one cipher context and frees it on each way out of the caller. Copying is deleted because
// two copies would free the same context.
struct CipherContext {
    explicit CipherContext(const Crypto& functions) : f(functions), ctx(f.ctxNew()) {}
    ~CipherContext() { f.ctxFree(ctx); }
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;
    // Must stay declared before ctx: members are initialised in this order, and ctx is made by
    // calling through f.
    const Crypto& f;
    EVP_CIPHER_CTX* ctx;
};

} // namespace

// Replaces an existing target, unlike decipherMissionFile. The key is loaded first, so a missing
// key is reported before the mission file is even read.
bool encipherMissionFile(const std::string& plainPath, const std::string& targetPath, std::string* error)
{
    Bytes key;
    if (!loadKey(key, error))
        return false;
    Bytes plain;
    if (!readWholeFile(plainPath, plain))
        return fail(error, "cannot read " + plainPath);
    // Only a well-formed document is enciphered: a mistake found at run time
    // could no longer be seen in the enciphered file.
    {
        // rapidxml can alter the text it parses, so the check works on a copy and plain keeps the
        // bytes to be enciphered.
        std::vector<char> text(plain.begin(), plain.end());
        rapidxml::xml_document<char> document;
        std::string reason;
        if (!parseMissionText(document, text, &reason))
            return fail(error, plainPath + " is not well-formed XML (" + reason + ")");
    }
    const Crypto* f = crypto(error);
    if (f == nullptr)
        return false;
    // The output is 36 bytes longer than the input: 100 bytes of text become 136.
    Bytes out(kMagicSize + kNonceSize + plain.size() + kTagSize);
    std::memcpy(out.data(), kMagic, kMagicSize);
    unsigned char* nonce = out.data() + kMagicSize;
    // GCM must not use a nonce twice with the same key, so each file gets a fresh random one,
    // stored in clear for deciphering.
    if (f->randBytes(nonce, static_cast<int>(kNonceSize)) != 1)
        return fail(error, "no random nonce");
    CipherContext c(*f);
    int length = 0;
    unsigned char* body = nonce + kNonceSize;
    // The cipher is chosen first, then the nonce length, and only then are key and nonce given.
    // GCM output is as long as its input, so the tag goes right behind the text; it can be fetched
    // only after the final step.
    bool ok = c.ctx != nullptr && f->encryptInit(c.ctx, f->aes256Gcm(), nullptr, nullptr, nullptr) == 1
        && f->ctxCtrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1
        && f->encryptInit(c.ctx, nullptr, nullptr, key.data(), nonce) == 1
        && f->encryptUpdate(c.ctx, body, &length, plain.data(), static_cast<int>(plain.size())) == 1
        && f->encryptFinal(c.ctx, body + length, &length) == 1
        && f->ctxCtrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), body + plain.size()) == 1;
    if (!ok)
        return fail(error, "enciphering failed");
    // Beside the target under a temporary name, then renamed over it, so an
    // old target is never lost to a half-written one.
    std::string target = toNativePath(targetPath);
    // The process number keeps two running processes from sharing a temporary file. A leftover of
    // that name is removed first, because writeNewFile refuses an existing path.
    std::string temporary = target + ".part" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    if (!writeNewFile(temporary, out, 0600))
        return fail(error, "cannot write " + targetPath);
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return fail(error, "cannot write " + targetPath);
    }
    return true;
}

// The target must not exist yet, because it is written directly by writeNewFile.
bool decipherMissionFile(const std::string& sourcePath, const std::string& targetPath, std::string* error)
{
    Bytes in;
    if (!readWholeFile(sourcePath, in))
        return fail(error, "cannot read " + sourcePath);
    // The size is tested first, so memcmp stays inside the buffer and the subtraction for bodySize
    // cannot wrap below zero. At 36 bytes the text is empty.
    if (in.size() < kMagicSize + kNonceSize + kTagSize || std::memcmp(in.data(), kMagic, kMagicSize) != 0)
        return fail(error, "not an enciphered mission file");
    Bytes key;
    if (!loadKey(key, error))
        return false;
    const unsigned char* nonce = in.data() + kMagicSize;
    const unsigned char* body = nonce + kNonceSize;
    size_t bodySize = in.size() - kMagicSize - kNonceSize - kTagSize;
    Bytes tag(body + bodySize, body + bodySize + kTagSize);
    // The spare byte keeps data() from being null when the text is empty; the resize after the tag
    // check cuts it off.
    Bytes plain(bodySize + 1);
    const Crypto* f = crypto(error);
    if (f == nullptr)
        return false;
    CipherContext c(*f);
    int length = 0;
    int finalLength = 0;
    // The tag has to be set before the final step, which compares it; decryptUpdate has by then
    // already filled plain with unchecked text.
    bool ok = c.ctx != nullptr && f->decryptInit(c.ctx, f->aes256Gcm(), nullptr, nullptr, nullptr) == 1
        && f->ctxCtrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1
        && f->decryptInit(c.ctx, nullptr, nullptr, key.data(), nonce) == 1
        && f->decryptUpdate(c.ctx, plain.data(), &length, body, static_cast<int>(bodySize)) == 1
        && f->ctxCtrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) == 1
        && f->decryptFinal(c.ctx, plain.data() + length, &finalLength) == 1;
    // A failed tag check means a wrong key or a changed file: nothing of the
    // unauthenticated text may be used.
    if (!ok)
        return fail(error, "authentication failed: wrong key or damaged file");
    plain.resize(static_cast<size_t>(length + finalLength));
    if (!writeNewFile(toNativePath(targetPath), plain, 0600))
        return fail(error, "cannot write " + targetPath);
    return true;
}

} // namespace TaskRunner
} // namespace Vel
