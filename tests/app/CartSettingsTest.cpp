// The shop-version reading after a reconnect: the version line of the shop's
// admin/index.php, and a result that arrives for an older connection.
#include "app/CartSettingsThread.h"
#include "app/ShopCore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace tb {

// Covers the two halves of reading the shop version. ParseCartVersion takes the value from the
// first VERSION define, ignoring blanks around the line, and gives an empty string when the define
// is missing or broken. StartCartSettingsThread fetches the file through a download function and
// passes the version to a callback with its connection generation, by which
// TOCCore::DeliverCartVersion drops an outdated result.
TEST(CartSettings, VersionLineOfTheShopFile)
{
    struct Case {
        QStringList lines;
        const char* version;
    };
    const Case cases[] = {
        {{QStringLiteral("<?php"), QStringLiteral("// Version"),
             QStringLiteral("define('VERSION', '3.0.3.8');")},
            "3.0.3.8"},
        {{QStringLiteral("  define('VERSION', '2.3.0.2');  "),
             QStringLiteral("define('VERSION', '9');")},
            "2.3.0.2"},
        {{QStringLiteral("<?php"), QStringLiteral("define('DIR_APPLICATION', '/x/');")}, ""},
        {{QStringLiteral("define('VERSION', broken")}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseCartVersion(c.lines), QString::fromLatin1(c.version))
            << c.lines.join(u'|').toStdString();
}

TEST(CartSettings, ResultForAnOlderConnectionIsDropped)
{
    TOCCore core;
    int delivered = 0;
    QString got;
    // Replaces the transfer: it writes a two-line PHP file to the local path and reports success.
    auto download = [](const QString& remote, const QString& local) {
        EXPECT_EQ(remote, QStringLiteral("/shop/admin/index.php"));
        QFile file(local);
        file.open(QIODevice::WriteOnly);
        file.write("<?php\ndefine('VERSION', '3.0.3.8');\n");
        return true;
    };
    const int current = core.ConnectionGeneration();
    // The outdated generation goes first; after a current result the stored version would no
    // longer be empty, and the check for a dropped one could not work.
    for (int generation : {current - 1, current}) {
        StartCartSettingsThread(
            QStringLiteral("/shop"), generation, download, &core, [&](int g, const QString& v) {
                ++delivered;
                core.DeliverCartVersion(g, v);
                got = core.CartVersionFromFiles();
            });
        QElapsedTimer clock;
        clock.start();
        const int before = delivered;
        // Events must be processed while waiting. The limit of 20 seconds turns a missing result
        // into a failed count below instead of a hang.
        while (delivered == before && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (generation != current) {
            EXPECT_TRUE(got.isEmpty());
        }
    }
    EXPECT_EQ(delivered, 2);
    EXPECT_EQ(got, QStringLiteral("3.0.3.8"));
}

}  // namespace tb
