/*
 * Compares the URLs made by the chained builder, and the login hashes put into them, without
 * sending a request. A chain starts at GetBridgeUrlBase, takes its address from GenerateBridgeUrl
 * or the current profile, gathers parameters and ends with GetUrl. The profile is shared state set
 * through SetBridgeProfiles, so a test that needs one installs it for a scope and clears it
 * afterwards.
 */
#include "db/BridgeUrlBase.h"
#include "db/BridgeProfile.h"

#include "platform/botan/Ciphers.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

namespace tb {

namespace {

// Stands in for the settings manager: one current profile.
class OneProfile : public IBridgeProfiles {
public:
    explicit OneProfile(TBridgeProfile p) : p_(std::move(p)) { }
    TBridgeProfile Current() override { return p_; }
    std::optional<TBridgeProfile> ByName(const QString& name) override
    {
        return name == p_.Name ? std::optional(p_) : std::nullopt;
    }
    // The name is ignored because there is just one profile. The key lands in this object's own
    // copy, which later Current calls return; the profile the test built stays as it was.
    void StoreCloudSessionKey(const QString&, const QString& key) override
    {
        p_.CloudSessionKey = key;
    }

private:
    TBridgeProfile p_;
};

struct ProfileScope {
    explicit ProfileScope(TBridgeProfile p)
    {
        SetBridgeProfiles(std::make_shared<OneProfile>(std::move(p)));
    }
    // Clears the profiles rather than putting earlier ones back, so with nested scopes nothing is
    // installed once the inner one ends.
    ~ProfileScope() { SetBridgeProfiles(nullptr); }
};

}  // namespace

TEST(BridgeUrlBase, BaseUrlAndParameters)
{
    EXPECT_EQ(GetBridgeUrlBase()
                  .GenerateBridgeUrl(QStringLiteral("shop.example\\b.php"), false)
                  .AddTaskParam(QStringLiteral("self_test"))
                  .GetUrl(),
        QStringLiteral("http://shop.example/b.php?task=self_test"));
    // "//b.php" shrinks to one slash while the scheme keeps its two. The address already has a
    // query, so "&" comes next, and the blank task adds no parameter.
    EXPECT_EQ(GetBridgeUrlBase()
                  .GenerateBridgeUrl(QStringLiteral("https://s.example//b.php?x=1"), false)
                  .AddTaskParam(QStringLiteral("   "))
                  .AddParam(QStringLiteral("a"), QStringLiteral("2"))
                  .GetUrl(),
        QStringLiteral("https://s.example/b.php?x=1&a=2"));
}

TEST(BridgeUrlBase, ValuesArePercentEncodedNotNormalised)
{
    const QString url = GetBridgeUrlBase()
                            .GenerateBridgeUrl(QStringLiteral("http://s.example/b.php"), false)
                            .AddParam(QStringLiteral("ignore_dir"), QStringLiteral("a//b\\c"))
                            .AddParam(QStringLiteral("db_prefix"), QStringLiteral("x&task=drop#y"))
                            .GetUrl();
    const QUrlQuery query(url.mid(url.indexOf(QLatin1Char('?')) + 1));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("ignore_dir"), QUrl::FullyDecoded),
        QStringLiteral("a//b\\c"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("db_prefix"), QUrl::FullyDecoded),
        QStringLiteral("x&task=drop#y"));
    // An unescaped "&" would have split db_prefix and added a task parameter, making three items.
    EXPECT_EQ(query.queryItems().size(), 2);
}

TEST(BridgeUrlBase, ChainsStartFromTheCurrentProfile)
{
    TBridgeProfile p;
    p.BridgeAddress = QStringLiteral("  http://shop.example/bridge.php ");
    p.BridgeLogin = QStringLiteral("user");
    p.BridgePassword = QStringLiteral("pw");
    p.BridgeAuthHash = QStringLiteral("sha256");
    ProfileScope scope(p);
    // Without GenerateBridgeUrl the address comes from the profile, trimmed. AddHashParam is given
    // no hash, so it hashes login plus password with the profile's kind.
    const QString url = GetBridgeUrlBase()
                            .AddParam(QStringLiteral("task"), QStringLiteral("x"))
                            .AddHashParam(QString())
                            .GetUrl();
    EXPECT_EQ(url,
        QStringLiteral("http://shop.example/bridge.php?task=x&hash=")
            + Sha256Hex(QStringLiteral("userpw")));

    TBridgeProfile cloud;
    cloud.IsCloud = true;
    cloud.CloudHost = QStringLiteral(" https://cloud.example/c ");
    cloud.CloudSessionKey = QStringLiteral("KEY1");
    ProfileScope cloudScope(cloud);
    // IsCloud in the profile decides here although false is passed: the address is CloudHost, and
    // the session key goes out as "key" in place of "hash".
    EXPECT_EQ(GetBridgeUrlBase()
                  .GenerateBridgeUrl({}, false)
                  .AddTaskParam(QStringLiteral("get_sql"))
                  .AddHashParam(QString())
                  .GetUrl(),
        QStringLiteral("https://cloud.example/c?task=get_sql&key=KEY1"));
}

TEST(BridgeUrlBase, HashesAndVersionUrl)
{
    EXPECT_EQ(TBridgeUrlBase::GenerateBridgeHash({}, {}, TTbAuthHash::MD5),
        QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    // Equal results show that SHA256 is taken over text in which a character outside ASCII has
    // become "?".
    EXPECT_EQ(TBridgeUrlBase::GenerateBridgeHash(
                  QStringLiteral("lö"), QStringLiteral("gin"), TTbAuthHash::SHA256),
        TBridgeUrlBase::GenerateBridgeHash(
            QStringLiteral("l?"), QStringLiteral("gin"), TTbAuthHash::SHA256));
    const QString url = TBridgeUrlBase::GetVersionURL(QStringLiteral(" cloud.example/c "),
        QStringLiteral(" u "), QStringLiteral(" p "), true, TTbAuthHash::MD5);
    // The random value cannot be predicted, so only its shape is checked. The hash is captured and
    // compared: " u " and " p " are trimmed, giving the MD5 of "up".
    const QRegularExpression form(QStringLiteral(
        "^http://cloud.example/c\\?task=get_version&hash=([0-9a-f]{32})&random=[0-9a-f]{32}$"));
    const auto m = form.match(url);
    ASSERT_TRUE(m.hasMatch()) << url.toStdString();
    EXPECT_EQ(m.captured(1), Md5HexOfText(QStringLiteral("up")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z]{16}$"))
                    .match(TBridgeUrlBase::RandomLetters(16))
                    .hasMatch());
}

}  // namespace tb
