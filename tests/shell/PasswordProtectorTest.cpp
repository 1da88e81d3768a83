/*
 * Checks that a password turned into a "v1:" text comes back only with the same key file and
 * machine id, and that anything else reads as an empty string. Each test has its own temporary
 * directory, where SetUp writes two machine ids. A new protector is built for every call, so a
 * round trip depends on the files and not on state kept in an object.
 */
#include "shell/PasswordProtector.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using tkavlo::PasswordProtector;

namespace {

class PasswordProtectorTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void SetUp() override
    {
        writeFile(QStringLiteral("machine-id"), "3d1219c7c4c5404aaa1f6d2a48adfda4\n");
        writeFile(QStringLiteral("other-machine-id"), "0123456789abcdef0123456789abcdef\n");
    }
    PasswordProtector here() const
    {
        return PasswordProtector(path(QStringLiteral("cfg/senha.key")), path(QStringLiteral("machine-id")));
    }
    QTemporaryDir dir;
};

TEST_F(PasswordProtectorTest, RoundTripsWithoutStoringThePasswordAndKeepsTheSecretOwnerOnly)
{
    // Accented letters, a symbol and a blank make the round trip cover text encoding as well.
    const QString senha = QStringLiteral("Sênha#secreta 123");
    const QString stored = here().protect(senha);
    ASSERT_TRUE(stored.startsWith(QStringLiteral("v1:")));
    EXPECT_FALSE(stored.contains(QStringLiteral("secreta")));
    EXPECT_NE(stored, here().protect(senha)) << "a fresh nonce for every value";
    EXPECT_EQ(here().unprotect(stored), senha);
    // An empty password stays empty and gets no "v1:" text.
    EXPECT_EQ(here().protect(QString()), QString());

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("cfg/senha.key"))).constData(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PasswordProtectorTest, AValueThatCannotBeDecryptedHereReadsAsEmpty)
{
    const QString stored = here().protect(QStringLiteral("caixa"));
    QByteArray tampered = stored.toLatin1();
    // Swaps one character for another valid base64 letter, so the text stays well formed and only
    // its content is wrong. Third from the end lies before any "=" padding, which takes two places
    // at most.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';

    // Another machine: same secret, other machine id.
    EXPECT_EQ(PasswordProtector(path(QStringLiteral("cfg/senha.key")), path(QStringLiteral("other-machine-id")))
                  .unprotect(stored), QString());
    // Another user's (or a lost) secret.
    EXPECT_EQ(PasswordProtector(path(QStringLiteral("outro/senha.key")), path(QStringLiteral("machine-id")))
                  .unprotect(stored), QString());
    // After the altered value come a text without the prefix, the prefix alone, a body that is not
    // base64 and a value cut to 20 characters.
    for (const QString &value : {QString::fromLatin1(tampered), QStringLiteral("caixa"), QStringLiteral("v1:"),
                                 QStringLiteral("v1:!!!not base64!!!"), stored.left(20)})
        EXPECT_EQ(here().unprotect(value), QString()) << value.toStdString();
}

TEST_F(PasswordProtectorTest, ASecretFileOthersCanReadIsNotTrusted)
{
    const QString stored = here().protect(QStringLiteral("caixa"));
    // The key itself is unchanged. Read permission for group and others is enough for unprotect to
    // refuse it.
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("cfg/senha.key"))).constData(), 0644), 0);
    EXPECT_EQ(here().unprotect(stored), QString());
    // Protecting again replaces the exposed secret with a new owner-only one.
    const QString again = here().protect(QStringLiteral("caixa"));
    EXPECT_EQ(here().unprotect(again), QStringLiteral("caixa"));
    // The price of the new key: values protected with the old one can no longer be read.
    EXPECT_EQ(here().unprotect(stored), QString());
}

} // namespace
