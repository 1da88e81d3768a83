/*
 * Turns a password into text that can be stored and turns such text back. Both directions take a
 * 32-byte key from key(), which recomputes it on each call from the secret file, the machine id
 * and the effective user id, so the object itself keeps nothing but two paths. Protecting may
 * create the secret file on the way; unprotecting never does. A failed key or cipher step comes
 * back as an empty string, with no reason given.
 */
#include "PasswordProtector.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tkavlo {

namespace {

constexpr int kSecretSize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
const QByteArray kPrefix = QByteArrayLiteral("v1:");
// Goes into both the key derivation and the GCM tag, so changing one byte of it makes values
// stored earlier unreadable.
const QByteArray kAad = QByteArrayLiteral("TRAVEK tKavlo AUTENTICACAO/SENHA");

// Wipes a buffer that held key material before it is released.
struct Wipe {
    // Being a reference, it also covers bytes assigned to the buffer later, as key() does with a
    // newly created secret. Declare the Wipe after its buffer: locals are destroyed in reverse
    // order, and the bytes must still exist when it runs.
    QByteArray &bytes;
    ~Wipe()
    {
        if (!bytes.isEmpty())
            OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    }
};

struct CipherCtx {
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

} // namespace

PasswordProtector::PasswordProtector(QString keyFile, QString machineIdFile)
    : m_keyFile(std::move(keyFile)), m_machineIdFile(std::move(machineIdFile))
{
}

QString PasswordProtector::defaultKeyFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
         + QStringLiteral("/travek/tkavlo-senha.key");
}

QByteArray PasswordProtector::readSecret() const
{
    const QByteArray path = QFile::encodeName(m_keyFile);
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. The checks
    // below use this descriptor, not the path, so they describe the very file that is read.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray secret;
    // The mask 077 covers the group and other bits: mode 0600 passes, while 0644 leaves 044 and is
    // refused.
    struct stat st {};
    // Only a regular file of ours that nobody else can read or change is trusted.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 077) == 0 && st.st_size == kSecretSize) {
        secret.resize(kSecretSize);
        if (::read(fd, secret.data(), kSecretSize) != kSecretSize) {
            OPENSSL_cleanse(secret.data(), kSecretSize);
            secret.clear();
        }
    }
    ::close(fd);
    return secret;
}

// Writing a new secret changes the derived key, so values protected under a former secret no
// longer decrypt.
QByteArray PasswordProtector::createSecret() const
{
    QByteArray secret(kSecretSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(secret.data()), kSecretSize) != 1)
        return {};
    const QString folder = QFileInfo(m_keyFile).absolutePath();
    if (!QDir().mkpath(folder))
        return {};
    // An untrusted file in the way (wrong owner or mode) is replaced, never reused.
    QFile::remove(m_keyFile);
    const QByteArray path = QFile::encodeName(m_keyFile);
    // O_EXCL needs the name to be free, hence the removal first. Mode 0600 is what readSecret
    // demands on the next call.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    const bool ok = ::write(fd, secret.constData(), kSecretSize) == kSecretSize;
    ::close(fd);
    if (!ok) {
        QFile::remove(m_keyFile);
        return {};
    }
    return secret;
}

QByteArray PasswordProtector::key(bool create) const
{
    QByteArray secret = readSecret();
    Wipe wipeSecret{secret};
    if (secret.isEmpty() && create)
        secret = createSecret();
    if (secret.isEmpty())
        return {};
    QFile idFile(m_machineIdFile);
    QByteArray machineId;
    if (idFile.open(QIODevice::ReadOnly))
        machineId = idFile.readAll().trimmed();
    // The zero bytes keep the three fields apart; for user 1000 the message ends in the digits
    // "1000".
    const QByteArray info = kAad + '\0' + machineId + '\0' + QByteArray::number(uint(::geteuid()));
    // Sized for the largest digest OpenSSL offers; SHA-256 fills 32 bytes, the AES-256 key length,
    // and the rest is cut off below.
    QByteArray out(EVP_MAX_MD_SIZE, '\0');
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), secret.constData(), int(secret.size()),
              reinterpret_cast<const unsigned char *>(info.constData()), size_t(info.size()),
              reinterpret_cast<unsigned char *>(out.data()), &len) || len != 32) {
        OPENSSL_cleanse(out.data(), size_t(out.size()));
        return {};
    }
    out.resize(32);
    return out;
}

QString PasswordProtector::protect(const QString &password) const
{
    if (password.isEmpty())
        return QString();
    QByteArray k = key(true);
    Wipe wipeKey{k};
    if (k.isEmpty())
        return QString();
    QByteArray plain = password.toUtf8();
    Wipe wipePlain{plain};
    // A fresh nonce per call, because GCM must not repeat one under the same key. The same
    // password therefore gives a different text each time.
    QByteArray nonce(kNonceSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), kNonceSize) != 1)
        return QString();
    QByteArray cipher(plain.size(), '\0');
    QByteArray tag(kTagSize, '\0');
    CipherCtx c;
    int len = 0, total = 0;
    auto u = [](QByteArray &b) { return reinterpret_cast<unsigned char *>(b.data()); };
    auto cu = [](const QByteArray &b) { return reinterpret_cast<const unsigned char *>(b.constData()); };
    // The order matters: the nonce length is set before the nonce is passed in, and the associated
    // data, given with a null output, goes in before the text.
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1
        || EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, cu(k), cu(nonce)) != 1
        || EVP_EncryptUpdate(c.ctx, nullptr, &len, cu(kAad), int(kAad.size())) != 1
        || EVP_EncryptUpdate(c.ctx, u(cipher), &len, cu(plain), int(plain.size())) != 1)
        return QString();
    total = len;
    if (EVP_EncryptFinal_ex(c.ctx, u(cipher) + total, &len) != 1
        || EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) != 1)
        return QString();
    // An 8-byte password gives 12 + 8 + 16 = 36 bytes, 48 Base64 characters, and 51 with the
    // prefix.
    return QString::fromLatin1(kPrefix + (nonce + cipher + tag).toBase64());
}

QString PasswordProtector::unprotect(const QString &stored) const
{
    const QByteArray text = stored.trimmed().toLatin1();
    if (!text.startsWith(kPrefix))
        return QString();
    const auto decoded = QByteArray::fromBase64Encoding(text.mid(kPrefix.size()),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Below 28 bytes there is no room for nonce and tag, and the length computed for the
    // ciphertext would be negative.
    if (!decoded || decoded.decoded.size() < kNonceSize + kTagSize)
        return QString();
    const QByteArray &blob = decoded.decoded;
    const QByteArray nonce = blob.left(kNonceSize);
    const QByteArray cipher = blob.mid(kNonceSize, blob.size() - kNonceSize - kTagSize);
    QByteArray tag = blob.right(kTagSize);
    // No secret is created here, since a new one could not decrypt an existing value.
    QByteArray k = key(false);
    Wipe wipeKey{k};
    if (k.isEmpty())
        return QString();
    QByteArray plain(cipher.size(), '\0');
    Wipe wipePlain{plain};
    CipherCtx c;
    int len = 0, total = 0;
    auto cu = [](const QByteArray &b) { return reinterpret_cast<const unsigned char *>(b.constData()); };
    if (!c.ctx || EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1
        || EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, cu(k), cu(nonce)) != 1
        || EVP_DecryptUpdate(c.ctx, nullptr, &len, cu(kAad), int(kAad.size())) != 1
        || EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char *>(plain.data()), &len, cu(cipher),
                             int(cipher.size())) != 1)
        return QString();
    total = len;
    // The tag is checked in the final call, so it must be set before it, and the decrypted bytes
    // must not be used until that call succeeds.
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1
        || EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char *>(plain.data()) + total, &len) != 1)
        return QString();
    return QString::fromUtf8(plain.constData(), total + len);
}

} // namespace tkavlo
