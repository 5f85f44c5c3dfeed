// The installation's signing key: made once, kept protected, never replaced
// behind the caller's back.

#include "evidence/ManifestSigner.h"
#include "platform/DataProtection.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <sodium.h>

using evidence::ManifestSigner;
using platform::DataProtection;
using test_support::ReadFile;
using test_support::TempFolder;

namespace {

// The user name picks the folder of the protection key: the same name finds the same key again,
// another name stands for another user.
QString ProtectionFolder(const TempFolder& folder, const char* user)
{
    return folder.File(QString("config-%1").arg(user));
}

} // namespace

TEST(ManifestSigner, MakesTheKeyPairOnceAndReusesIt)
{
    TempFolder folder;
    DataProtection protection(ProtectionFolder(folder, "a").toStdString());
    const QString keyFile = folder.File("station/evidence-key.json");
    const ManifestSigner::Opened first = ManifestSigner::Open(keyFile, protection);
    ASSERT_TRUE(first.signer) << first.error.toStdString();
    // Kept to show that the second Open leaves the file's bytes unchanged.
    const std::string written = ReadFile(keyFile);

    // The next start (another protection object on the same key folder).
    DataProtection nextRun(ProtectionFolder(folder, "a").toStdString());
    const ManifestSigner::Opened second = ManifestSigner::Open(keyFile, nextRun);
    ASSERT_TRUE(second.signer) << second.error.toStdString();
    EXPECT_EQ(ReadFile(keyFile), written);
    // Equal public keys alone could be copied from the file; the equal signatures below show that
    // the secret key was recovered too.
    EXPECT_EQ(first.signer->PublicKeyHex(), second.signer->PublicKeyHex());
    EXPECT_EQ(first.signer->PublicKeyHex().size(), 64);
    // Ed25519 signatures are deterministic: the same secret key signs alike.
    const QByteArray message = "manifest bytes";
    const QByteArray signature = first.signer->Sign(message);
    EXPECT_EQ(second.signer->Sign(message), signature);
    const QByteArray publicKey = QByteArray::fromHex(first.signer->PublicKeyHex().toLatin1());
    EXPECT_TRUE(ManifestSigner::Verify(message, signature, publicKey));
    // One letter differs, which is enough for the signature to fail.
    EXPECT_FALSE(ManifestSigner::Verify("manifest bytez", signature, publicKey));

    // Another installation has a pair of its own.
    const ManifestSigner::Opened other = ManifestSigner::Open(folder.File("other/evidence-key.json"), protection);
    ASSERT_TRUE(other.signer);
    EXPECT_NE(other.signer->PublicKeyHex(), first.signer->PublicKeyHex());
}

TEST(ManifestSigner, TheSecretKeyIsNotInTheKeyFileInTheClear)
{
    TempFolder folder;
    DataProtection protection(ProtectionFolder(folder, "a").toStdString());
    const QString keyFile = folder.File("evidence-key.json");
    const ManifestSigner::Opened opened = ManifestSigner::Open(keyFile, protection);
    ASSERT_TRUE(opened.signer) << opened.error.toStdString();

    const QByteArray text = QByteArray::fromStdString(ReadFile(keyFile));
    const QJsonObject object = QJsonDocument::fromJson(text).object();
    const std::string sealed = object.value("secretKey").toString().toStdString();
    ASSERT_TRUE(DataProtection::IsProtected(sealed));
    // The sealed value opens to the seed of the published public key...
    const std::string seedHex = protection.Unprotect(sealed).value_or("");
    const QByteArray seed = QByteArray::fromHex(QByteArray::fromStdString(seedHex));
    ASSERT_EQ(seed.size(), crypto_sign_SEEDBYTES);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    // The seed alone determines the pair, so finding it in the file in any readable form would
    // give away the secret key. libsodium's 64-byte secret key is this seed followed by the public
    // key.
    crypto_sign_seed_keypair(publicKey, secretKey, reinterpret_cast<const unsigned char*>(seed.constData()));
    const QByteArray derived(reinterpret_cast<const char*>(publicKey), sizeof publicKey);
    EXPECT_EQ(QString::fromLatin1(derived.toHex()), opened.signer->PublicKeyHex());
    // ...which the file holds in no clear form.
    const QByteArray secret(reinterpret_cast<const char*>(secretKey), sizeof secretKey);
    // The raw bytes, both cases of hex and base64 are searched for in the whole file text, not
    // only in the secretKey field.
    for (const QByteArray& form : {seed, seed.toHex(), seed.toHex().toUpper(), seed.toBase64(), secret.toHex(),
                                   secret.toBase64(), secret.left(32).toBase64()})
        EXPECT_EQ(text.indexOf(form), -1) << form.toHex().toStdString();
}

TEST(ManifestSigner, AKeyFileThatCannotBeOpenedIsAnErrorNotANewKey)
{
    TempFolder folder;
    const QString keyFile = folder.File("evidence-key.json");
    {
        // The first Open writes the key file. The scope ends this protection object, but its
        // folder stays, so the "owner" cases below find the same protection key again.
        DataProtection owner(ProtectionFolder(folder, "owner").toStdString());
        ASSERT_TRUE(ManifestSigner::Open(keyFile, owner).signer);
    }
    const std::string written = ReadFile(keyFile);
    QJsonObject swapped = QJsonDocument::fromJson(QByteArray::fromStdString(written)).object();
    // Well-formed hex that does not belong to the sealed seed, so the mismatch shows only when the
    // public key is compared with the one the seed gives.
    swapped.insert("publicKey", QString(64, '1'));

    struct Case
    {
        const char* name;
        std::string content; // the key file's
        const char* protectionUser;
        ManifestSigner::Failure failure;
    };
    // CannotOpen means the sealed key could not be unsealed with the protection key at hand;
    // Damaged means the content itself is wrong. The Damaged cases run as "owner", so a missing or
    // foreign protection key cannot be the cause of their failure.
    const Case cases[] = {
        {"protected with another user's key", written, "intruder", ManifestSigner::Failure::CannotOpen},
        {"the protection key missing", written, "nobody-yet", ManifestSigner::Failure::CannotOpen},
        {"not JSON", "garbage", "owner", ManifestSigner::Failure::Damaged},
        {"a public key of another pair", QJsonDocument(swapped).toJson().toStdString(), "owner",
         ManifestSigner::Failure::Damaged},
        {"the secret key in the clear",
         R"({"format":"loktara-evidence-key-1","publicKey":")" + std::string(64, '1') + R"(","secretKey":")" +
             std::string(64, '2') + R"("})",
         "owner", ManifestSigner::Failure::Damaged},
    };
    for (const Case& c : cases) {
        // Written anew for each case, so no case depends on what the one before left behind.
        ASSERT_TRUE(test_support::WriteFile(keyFile, c.content));
        DataProtection protection(ProtectionFolder(folder, c.protectionUser).toStdString());
        // Protecting something first gives the intruder a protection key of their own.
        // "nobody-yet" skips this step and has none, which is what separates the two CannotOpen
        // cases.
        if (std::string(c.protectionUser) == "intruder") {
            ASSERT_TRUE(protection.Protect("a key of the intruder's own").has_value());
        }
        const ManifestSigner::Opened opened = ManifestSigner::Open(keyFile, protection);
        EXPECT_FALSE(opened.signer) << c.name;
        EXPECT_EQ(opened.failure, c.failure) << c.name;
        // The message must name the file, so that the user knows which one to restore.
        EXPECT_TRUE(opened.error.contains(keyFile)) << opened.error.toStdString();
        // The file is left as it was: no new pair in its place.
        EXPECT_EQ(ReadFile(keyFile), c.content) << c.name;
    }
}
