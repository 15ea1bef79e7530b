// Bridge profiles read from the settings store, driving the real bridge file.
#include "db/SettingsBridgeProfiles.h"
#include "db/BridgePost.h"
#include "db/BridgeProfile.h"
#include "db/BridgeRequest.h"
#include "db/BridgeSessionKey.h"
#include "db/BridgeUrlBase.h"
#include "db/PHPBridge.h"
#include "settings/ManagerSettings.h"

#include "support/BridgeTestEnv.h"
#include "support/PrivateSettingsHome.h"
#include "support/TestServer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUrl>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tb {

namespace {

// A private registry per test, the settings store as the profile source.
class SettingsProfiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test writes settings unless
        // its private home is valid.
        ASSERT_TRUE(home_.isValid());
        RegisterSettingsBridgeProfiles();
    }
    void TearDown() override
    {
        // The registered profile source and the session key outlive a fixture object, so both are
        // reset here. This runs before home_ is destroyed, so the source is unhooked while the
        // private store still exists.
        SetBridgeProfiles(nullptr);
        GetBridgeSessionKey().Clear();
    }

    // Adds a profile with the settings shared by the bridge and cloud kinds. The reference points
    // at the item in the current settings store, so the tests write through it only before
    // restartSettings() and look the profile up by name afterwards.
    TConfigItem& addProfile(const QString& name, const char* kind)
    {
        TConfigItem* item = ManagerSettings().AddConfigItem(name);
        item->SetSettings(QStringLiteral("DatabaseConnectionType"), QLatin1String(kind));
        item->SetIntegerSettings(QStringLiteral("BridgeConnectionTimeout"), 20);
        return *item;
    }
    // Builds on addProfile() with the test server's address and credentials. hashKind is stored as
    // text, such as "SHA256" or "MD5", and picks the hash that the requests of this profile use.
    TConfigItem& addBridge(const QString& name, const QString& hashKind)
    {
        TConfigItem& item = addProfile(name, "bridge");
        item.SetSettings(QStringLiteral("BridgeAddress"), env.url);
        item.SetSettings(QStringLiteral("BridgeLogin"), env.login);
        item.SetSettings(QStringLiteral("BridgePassword"), env.password);
        item.SetSettings(QStringLiteral("BridgeAuthHash"), hashKind);
        return item;
    }

    tb::test::BridgeEnv env = tb::test::bridgeEnv();
    tb::test::PrivateSettingsHome home_;
};

// Someone on the way between the program and the bridge: a forward HTTP
// proxy on 127.0.0.1 that passes each request on (one connection at a
// time, each closed after its reply) and keeps its body; as told, it strips
// the signing announcement from the replies, or answers a signed request
// itself as a bridge of before signing would, hoping for the older form.
class TMiddleProxy {
public:
    // Pass forwards the request and returns the reply as it came. Strip still lets the bridge
    // handle the request and only edits the reply. RefuseSigned answers signed bodies itself but
    // forwards unsigned ones, so a fall-back to the older form would go through and show up in
    // bodies().
    enum class Mode { Pass, Strip, RefuseSigned };
    TMiddleProxy()
    {
        // The thread is started last, once the socket listens and port_ is set, so a client can
        // connect as soon as the constructor returns.
        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // sin_port is still zero from the initialiser, so the system picks a free port.
        // getsockname() then reads back which one it was, and parallel runs do not collide on a
        // fixed number.
        if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
            || ::listen(listenFd_, 8) != 0)
            throw std::runtime_error("TMiddleProxy: cannot listen on 127.0.0.1");
        socklen_t len = sizeof addr;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~TMiddleProxy()
    {
        // serve() looks at the flag between connections, at the latest 50 ms later when idle. The
        // join has to come before the close, or the thread could poll a descriptor that is already
        // closed.
        stop_ = true;
        thread_.join();
        ::close(listenFd_);
    }
    int port() const { return port_; }
    // May be called while the thread runs. It takes effect for requests handled afterwards, so the
    // tests switch between two finished requests.
    void setMode(Mode mode) { mode_ = mode; }
    // Returns a copy taken under the lock, so the caller can walk through it while the proxy
    // thread goes on. A body is recorded before its request is answered, so a client that has its
    // reply will also find its body here.
    QList<QByteArray> bodies() const
    {
        std::lock_guard lock(lock_);
        return bodies_;
    }

private:
    // Appends what one read gives, up to 16384 bytes. False stands for ten seconds of silence, an
    // error or a closed connection alike: while a request is being read it means giving up, while
    // a reply is being read it is the normal end.
    static bool readSome(int fd, QByteArray& into)
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0)
            return false;
        char buf[16384];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        into.append(buf, n);
        return true;
    }
    static void writeAll(int fd, const QByteArray& bytes)
    {
        // A socket may take only part of the bytes at once, so the rest is offered again from
        // where the last write stopped. On an error the remainder is dropped without notice, and
        // the other side sees a short message.
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                return;
            done += n;
        }
    }
    void serve()
    {
        while (!stop_) {
            pollfd p{listenFd_, POLLIN, 0};
            // The short timeout is what lets the loop notice stop_. A blocking accept() would keep
            // the destructor waiting in join() for a connection that never comes.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept(listenFd_, nullptr, nullptr);
            if (fd >= 0) {
                handle(fd);
                ::close(fd);
            }
        }
    }
    // Takes one request through the proxy: read head and body, record the body, then refuse or
    // forward it. Each early return leaves the client without a further reply, and serve() closes
    // the connection.
    void handle(int client)
    {
        QByteArray data;
        qsizetype end = -1;
        // Reads until the blank line that ends the headers. The last read may already have brought
        // part of the body, which stays in data and is counted below.
        while ((end = data.indexOf("\r\n\r\n")) < 0) {
            if (!readSome(client, data))
                return;
        }
        const QList<QByteArray> lines = data.left(end).split('\n');
        qsizetype length = 0;
        QByteArray headers;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const QByteArray name = line.left(line.indexOf(':')).toLower();
            // "content-length:" is 15 characters long, so the value starts at offset 15. Without
            // this header the length stays 0 and the body counts as empty.
            if (name == "content-length")
                length = line.mid(15).trimmed().toLongLong();
            // A client that sent Expect holds its body back until it is told to continue. The
            // proxy answers that itself, since otherwise the loop below would wait for a body that
            // is not coming yet.
            if (name == "expect")
                writeAll(client, "HTTP/1.1 100 Continue\r\n\r\n");
            // These headers concern only the hop between client and proxy. Expect is already
            // answered, and Connection is replaced by "close" when the request is passed on.
            if (name != "expect" && name != "connection" && !name.startsWith("proxy-")
                && !line.isEmpty())
                headers += line + "\r\n";
        }
        // The 4 is the length of the blank line's "\r\n\r\n". With the headers ending at 200 and a
        // body of 50 bytes, reading goes on until 254 bytes are there.
        while (data.size() < end + 4 + length) {
            if (!readSome(client, data))
                return;
        }
        const QByteArray body = data.mid(end + 4, length);
        {
            // Recorded before the mode is looked at, so refused requests count as well as
            // forwarded ones. The lock covers only the append, not the slow network work that
            // follows.
            std::lock_guard lock(lock_);
            bodies_ << body;
        }
        // Signed requests are told apart by their form field. Content-Length 21 matches the text
        // "Authentication failed" (14 + 1 + 6), so a change to the text needs a new number.
        if (mode_ == Mode::RefuseSigned && body.contains("name=\"tb_signature\"")) {
            writeAll(client,
                "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nContent-Length: 21\r\n"
                "Connection: close\r\n\r\nAuthentication failed");
            return;
        }
        // "POST http://host:port/path HTTP/1.1": to the bridge itself.
        const QList<QByteArray> request = lines.first().trimmed().split(' ');
        // A client talking to a proxy puts the full URL into the request line, which is where the
        // target host and port come from.
        const QUrl target(QString::fromLatin1(request.value(1)));
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        // Port 80 is used when the URL names none. The host has to be a dotted IPv4 address,
        // because inet_pton() resolves no names.
        addr.sin_port = htons(quint16(target.port(80)));
        ::inet_pton(AF_INET, target.host().toLatin1().constData(), &addr.sin_addr);
        if (::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            writeAll(server,
                request.value(0) + ' '
                    + target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + " HTTP/1.1\r\n"
                    + headers + "Connection: close\r\n\r\n" + body);
            QByteArray reply;
            // Reads until the server closes the connection, which the "Connection: close" sent
            // above asks for. Without it a kept-alive connection would hold this loop until the
            // ten-second timeout.
            while (readSome(server, reply)) { }
            if (mode_ == Mode::Strip) {
                const qsizetype head = reply.indexOf("\r\n\r\n");
                QByteArray kept;
                // Only the head is rebuilt; the body is carried over as it is. For the head
                // "A\r\nB" the parts are "A\r" and "B", kept becomes "A\r\nB\n", chopped(1) drops
                // the last line feed, and mid(head) adds the blank line and the body again.
                for (const QByteArray& line : reply.left(head).split('\n')) {
                    if (!line.toLower().startsWith("x-tillbay-signing:"))
                        kept += line + '\n';
                }
                reply = kept.chopped(1) + reply.mid(head);
            }
            writeAll(client, reply);
        }
        ::close(server);
    }

    int listenFd_ = -1;
    int port_ = 0;
    // stop_ and mode_ are written by the test's thread and read by the proxy's, hence atomic.
    std::atomic<bool> stop_{false};
    std::atomic<Mode> mode_{Mode::Pass};
    // Guards bodies_. It is mutable so that the const bodies() can take it.
    mutable std::mutex lock_;
    QList<QByteArray> bodies_;
    // Declared last, so the members that serve() uses are already initialised when the thread
    // starts.
    std::thread thread_;
};

}  // namespace

TEST_F(SettingsProfiles, StoredBridgeProfileDrivesAPost)
{
    tb::test::ScratchDatabase db(QStringLiteral("profilepost"));
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, txt TEXT) CHARACTER SET utf8mb4"));
    // Characters outside ASCII show that the text keeps its encoding on the way through the post
    // into the table.
    const QString text = QString::fromUtf8("Grüße — ½");

    for (const QString& kind : {QStringLiteral("SHA256"), QStringLiteral("MD5")}) {
        SCOPED_TRACE(kind.toStdString());
        addBridge(QStringLiteral("shop ") + kind, kind);
        // The static calls below take no profile name, so this switch alone decides whose address,
        // login and hash kind they use.
        ManagerSettings().SetCurrentConfigName(QStringLiteral("shop ") + kind);
        // The hash the requests carry is the one the profile's kind names.
        EXPECT_EQ(TGetPostPhp::GetBridgeHash(),
            TBridgeUrlBase::GenerateBridgeHash(env.login, env.password, StrToAuthHash(kind)));

        TGetPostPhp client;
        TVersion version;
        ASSERT_TRUE(client.GetPHPBridgeVersion(version));
        EXPECT_EQ(version, TVersion(7, 59, 0, 0));

        // Both rounds write to the same table, so each needs its own primary key: 1 for MD5, 2 for
        // SHA256.
        const int id = kind == QLatin1String("MD5") ? 1 : 2;
        // The address is left empty on purpose. That the link still starts with env.url shows it
        // was filled in from the current profile.
        const QString link =
            GetBridgeUrlBase()
                .GenerateBridgeUrl(QString(), false)
                .AddTaskParam(QStringLiteral("put_sql"))
                .AddParam(QStringLiteral("random"), TBridgeUrlBase::TimeStampDigest())
                .GetUrl();
        ASSERT_TRUE(link.startsWith(env.url)) << link.toStdString();
        QString reply;
        // The statement names the scratch database itself, so it does not depend on which database
        // the bridge has selected.
        client.PostDataToBridge(QStringLiteral("INSERT INTO `%1`.t VALUES (%2, '%3');")
                                    .arg(db.name())
                                    .arg(id)
                                    .arg(text),
            link, TGetPostPhp::GetBridgeHash(), nullptr, reply);
        EXPECT_TRUE(client.PostSuccesfull());
        // Read back over the test's own connection, so the check does not rest on what the client
        // reports about its post.
        EXPECT_EQ(
            db.scalar(QStringLiteral("SELECT txt FROM t WHERE id = %1").arg(id)).toString(), text);
    }

    // A wrong password in the store is refused by the bridge.
    addBridge(QStringLiteral("wrong"), QStringLiteral("MD5"))
        .SetSettings(QStringLiteral("BridgePassword"), QStringLiteral("not-it"));
    // Only the password differs from the MD5 profile that worked above, so the refusal is due to
    // the password.
    ManagerSettings().SetCurrentConfigName(QStringLiteral("wrong"));
    TGetPostPhp client;
    TVersion version;
    EXPECT_FALSE(client.GetPHPBridgeVersion(version));
}

TEST_F(SettingsProfiles, ValuesComeFromTheNamedProfile)
{
    TConfigItem& shop = addBridge(QStringLiteral("shop"), QStringLiteral("SHA256"));
    shop.SetIntegerSettings(QStringLiteral("PackageSize"), 2048);
    shop.SetBooleanSettings(QStringLiteral("IgnoreHTTPContentLength"), true);
    TConfigItem& other = addProfile(QStringLiteral("other"), "cloud");
    other.SetSettings(QStringLiteral("CloudHost"), QStringLiteral("https://cloud.example.com"));
    other.SetSettings(QStringLiteral("CloudAuthHash"), QStringLiteral("SHA256"));
    other.SetIntegerSettings(QStringLiteral("HTTPSslVersion"), 5);
    other.SetBooleanSettings(QStringLiteral("HttpServerNameIndication"), true);
    other.SetBooleanSettings(QStringLiteral("UseWWWProxyServer"), true);
    other.SetSettings(QStringLiteral("UseWWWProxyServerName"), QStringLiteral("proxy.example.com"));
    other.SetIntegerSettings(QStringLiteral("UseWWWProxyServerPort"), 3128);
    // With "shop" current, "other" can be reached only by its name, and a mix-up of the two would
    // show in the values.
    ManagerSettings().SetCurrentConfigName(QStringLiteral("shop"));

    const TBridgeProfile current = BridgeProfiles()->Current();
    EXPECT_EQ(current.Name, QStringLiteral("shop"));
    EXPECT_FALSE(current.IsCloud);
    EXPECT_EQ(current.BridgeAddress, env.url);
    EXPECT_EQ(current.BridgeAuthHash, QStringLiteral("SHA256"));
    EXPECT_EQ(current.PackageSize, 2048);
    EXPECT_EQ(current.BridgeConnectionTimeout, 20);
    // The field is an optional, so this demands that it is set and true. "other" never stores the
    // setting and still gives a set value, false.
    EXPECT_EQ(current.IgnoreHTTPContentLength, std::optional<bool>(true));
    EXPECT_FALSE(current.HTTPSettings.Proxy.Using);
    // No TLS version is stored for "shop", which reads as Auto; the stored 5 of "other" reads as
    // TLSv1_2.
    EXPECT_EQ(current.HTTPSettings.SSLVersion, TSSLVersion::Auto);

    // Not the current profile: its own TLS choices and proxy, not the current one's.
    const auto named = BridgeProfiles()->ByName(QStringLiteral("other"));
    ASSERT_TRUE(named.has_value());
    EXPECT_TRUE(named->IsCloud);
    EXPECT_EQ(named->CloudHost, QStringLiteral("https://cloud.example.com"));
    EXPECT_EQ(named->CloudAuthHash, QStringLiteral("SHA256"));
    // "other" stores no package size, so this is the default rather than the 2048 of "shop".
    EXPECT_EQ(named->PackageSize, 1024);
    EXPECT_EQ(named->IgnoreHTTPContentLength, std::optional<bool>(false));
    EXPECT_EQ(named->HTTPSettings.SSLVersion, TSSLVersion::TLSv1_2);
    EXPECT_TRUE(named->HTTPSettings.UseSNI);
    EXPECT_TRUE(named->HTTPSettings.Proxy.Using);
    EXPECT_EQ(named->HTTPSettings.Proxy.Server, QStringLiteral("proxy.example.com"));
    EXPECT_EQ(named->HTTPSettings.Proxy.Port, 3128);

    // An unknown name gives an empty result, and storing a key under it must not create a profile
    // as a side effect.
    EXPECT_FALSE(BridgeProfiles()->ByName(QStringLiteral("none")).has_value());
    BridgeProfiles()->StoreCloudSessionKey(QStringLiteral("none"), QStringLiteral("k"));
    EXPECT_FALSE(ManagerSettings().ConfigNameExists(QStringLiteral("none")));
}

TEST_F(SettingsProfiles, CloudSessionKeyIsStoredAndSaved)
{
    TConfigItem& cloud = addProfile(QStringLiteral("cloud"), "cloud");
    cloud.SetSettings(QStringLiteral("CloudHost"), env.cloudUrl);
    cloud.SetSettings(QStringLiteral("CloudUser"), env.login);
    cloud.SetSettings(QStringLiteral("CloudPassword"), env.password);
    // Never made current, so the worker's key below has to find its profile by name.
    addProfile(QStringLiteral("second"), "cloud");
    ManagerSettings().SetCurrentConfigName(QStringLiteral("cloud"));

    // The version query hands out a session key; it lands in the profile and
    // in the registry.
    TGetPostPhp client;
    // The client takes its kind from the current profile, so the profile is chosen before the
    // client is used.
    ASSERT_TRUE(client.IsCloud());
    TVersion version;
    ASSERT_TRUE(client.GetPHPBridgeVersion(version));
    const QString key = cloud.GetSettings(QStringLiteral("CloudSessionKey"));
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(BridgeProfiles()->Current().CloudSessionKey, key);

    // A key stored from a worker is in the profile at once and saved once
    // the main thread runs its events.
    std::thread worker([] {
        BridgeProfiles()->StoreCloudSessionKey(
            QStringLiteral("second"), QStringLiteral("from-worker"));
    });
    // The join comes before the look-up, so the key is certain to be stored, while the main thread
    // has not yet run its events.
    worker.join();
    EXPECT_EQ(BridgeProfiles()->ByName(QStringLiteral("second"))->CloudSessionKey,
        QStringLiteral("from-worker"));
    QCoreApplication::processEvents();

    // Reloads the store, so the checks that follow see only what was really saved; without the
    // event run before it the worker's key might be missing.
    home_.restartSettings();
    EXPECT_EQ(BridgeProfiles()->ByName(QStringLiteral("cloud"))->CloudSessionKey, key);
    EXPECT_EQ(BridgeProfiles()->ByName(QStringLiteral("second"))->CloudSessionKey,
        QStringLiteral("from-worker"));
}

// Once the bridge of a profile has announced signed requests, the profile
// keeps that (also for the next run), and whatever someone on the way does
// to the replies, nothing unsigned goes to the bridge: a reply stripped of
// the announcement is refused, a refusal of the signed form brings no
// fall-back to the older one, and a request that cannot be signed is not
// sent.
TEST_F(SettingsProfiles, ABridgeThatAnnouncedSigningGetsNothingUnsignedWhateverTheProxyDoes)
{
    // Drops what earlier tests in this process learned about the bridge, so the announcement has
    // to be learned here, through the proxy.
    ForgetBridgeAuthForms();
    TMiddleProxy proxy;
    TConfigItem& shop = addBridge(QStringLiteral("shop"), QStringLiteral("MD5"));
    ManagerSettings().SetCurrentConfigName(QStringLiteral("shop"));
    const QString hash =
        TBridgeUrlBase::GenerateBridgeHash(env.login, env.password, TTbAuthHash::MD5);
    TKqHTTP http;
    http.AssignProxy({true, QStringLiteral("127.0.0.1"), proxy.port(), {}, {}});
    // Sends one version request through the proxy per call. It is used once in each of the three
    // modes.
    const auto version = [&] {
        return BridgeSend(http,
            TBridgeUrlBase::GetVersionURL(
                env.url, env.login, env.password, false, TTbAuthHash::MD5));
    };
    EXPECT_EQ(version(), QByteArray("0\n$Revision: 7.59 $"));
    EXPECT_EQ(shop.GetSettings(QStringLiteral("BridgeSigningAddress")), BridgeAddressOf(env.url));
    // The next run of the program knows it from the saved profile.
    QCoreApplication::processEvents();
    // The order matters: events first so the profile is saved, then the reload, then forgetting
    // what is in memory. After that, Signed can only come from the stored setting.
    home_.restartSettings();
    ForgetBridgeAuthForms();
    ManagerSettings().SetCurrentConfigName(QStringLiteral("shop"));
    EXPECT_EQ(BridgeAuthFormOf(env.url), TBridgeAuthForm::Signed);

    proxy.setMode(TMiddleProxy::Mode::Strip);
    // A try block instead of EXPECT_THROW, because the message is checked too: it tells this
    // refusal from other bridge errors.
    try {
        version();
        ADD_FAILURE() << "a reply without the announcement was taken";
    } catch (const ETbBridgeError& e) {
        EXPECT_EQ(e.Message(), BridgeUnsignedReplyText());
    }
    proxy.setMode(TMiddleProxy::Mode::RefuseSigned);
    // The proxy's 403 comes through as an HTTP error. An unsigned second attempt would have been
    // forwarded and answered, and nothing would be thrown.
    EXPECT_THROW(version(), EKqHttpProtocolError);
    TGetPostPhp client;
    // The client has HTTP settings of its own, apart from http above, so the proxy is set here
    // again.
    client.HTTPSettings().Proxy.Using = true;
    client.HTTPSettings().Proxy.Server = QStringLiteral("127.0.0.1");
    client.HTTPSettings().Proxy.Port = TPortNumber(proxy.port());
    const QString post = GetBridgeUrlBase()
                             .GenerateBridgeUrl(env.url, false)
                             .AddTaskParam(QStringLiteral("put_sql"))
                             .AddRandomParam()
                             .GetUrl();
    QString reply;
    EXPECT_THROW(client.PostDataToBridge(QStringLiteral("SELECT 1"), post, hash, nullptr, reply),
        ETbBridgeError);
    // Posting twice shows that the first refusal did not change the form used for the next
    // request.
    EXPECT_THROW(client.PostDataToBridge(QStringLiteral("SELECT 1"), post, hash, nullptr, reply),
        ETbBridgeError);
    // Five so far: one version request each in Pass, Strip and RefuseSigned, and two posts. A
    // hidden retry would make it more.
    const qsizetype sent = proxy.bodies().size();
    try {
        TBridgeUrlBase link = GetBridgeUrlBase().GenerateBridgeUrl(env.url, false);
        // The link carries a made-up hash that does not come from the profile's login and
        // password. The error has to be raised before anything is sent, so the count below must
        // not move.
        BridgeSend(http,
            link.AddTaskParam(QStringLiteral("get_version"))
                .AddHashParam(false, QStringLiteral("0123456789abcdef0123456789abcdef"))
                .GetUrl());
        ADD_FAILURE() << "a request that cannot be signed was sent";
    } catch (const ETbBridgeError& e) {
        EXPECT_EQ(e.Message(), BridgeUnsignableText());
    }
    EXPECT_EQ(proxy.bodies().size(), sent);

    // Everything that reached the proxy was signed; the credentials hash never went.
    ASSERT_EQ(sent, 5);
    for (const QByteArray& body : proxy.bodies()) {
        EXPECT_TRUE(body.contains("name=\"tb_signature\"")) << body.left(600).toStdString();
        EXPECT_FALSE(body.contains("name=\"hash\""));
        // Looks for the hash value anywhere in the body, not just in a field called "hash".
        EXPECT_FALSE(body.contains(hash.toLatin1()));
    }
}

// A session key stored in a cloud profile signs its requests also in a run
// that did not obtain it: the connector, which takes no unsigned request,
// runs the post.
TEST_F(SettingsProfiles, AStoredSessionKeySignsItsRequestsInTheNextRun)
{
    TConfigItem& cloud = addProfile(QStringLiteral("cloud"), "cloud");
    cloud.SetSettings(QStringLiteral("CloudHost"), env.cloudUrl);
    cloud.SetSettings(QStringLiteral("CloudUser"), env.login);
    cloud.SetSettings(QStringLiteral("CloudPassword"), env.password);
    ManagerSettings().SetCurrentConfigName(QStringLiteral("cloud"));
    // Fetches a key for the current profile and leaves it in the store, where the next line reads
    // it.
    ASSERT_TRUE(TGetPostPhp().RenewBridgeConnectorSessionKey());
    const QString key = cloud.GetSettings(QStringLiteral("CloudSessionKey"));
    ASSERT_FALSE(key.isEmpty());
    QCoreApplication::processEvents();
    home_.restartSettings();
    ForgetBridgeAuthForms();
    // Chosen again after the reload and before the client is made, so that the client works from
    // the reloaded profile with its stored key.
    ManagerSettings().SetCurrentConfigName(QStringLiteral("cloud"));

    tb::test::ScratchDatabase db(QStringLiteral("cloudsign"));
    db.exec(QStringLiteral("CREATE TABLE t (id INT)"));
    TGetPostPhp client;
    QString reply;
    client.PostDataToBridge(QStringLiteral("INSERT INTO `%1`.t VALUES (1);").arg(db.name()),
        GetBridgeUrlBase()
            .GenerateBridgeUrl(env.cloudUrl, true)
            .AddTaskParam(QStringLiteral("put_sql"))
            .AddRandomParam()
            .GetUrl(),
        key, nullptr, reply);
    // This is the whole reply to a statement that returns no rows; the count below shows that the
    // statement ran exactly once.
    EXPECT_EQ(reply, QStringLiteral("0\r\n"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 1);
}

}  // namespace tb
