#pragma once
// What the tests of the connection settings frames share: a private home
// with a fresh settings store holding one current profile, the application
// services writing the real logs into it, a page that shows a frame on
// screen (offscreen), and reading back everything the logs wrote.

#include "foundation/FakeServices.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"
#include "ui/SettingControlList.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tb::connsetuptest {

class ConnSetupFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        RegisterSettingControlList();
        Services = std::make_unique<ScopedFakeServices>(Home.path() + QStringLiteral("/appdata"));
        Profile = ManagerSettings().AddConfigItem(QStringLiteral("Shop"));
        ASSERT_NE(Profile, nullptr);
        ManagerSettings().SetCurrentConfigName(QStringLiteral("Shop"));
        Page = std::make_unique<QWidget>();
        Page->resize(640, 480);
    }
    void TearDown() override
    {
        Page.reset();
        for (QWidget* window : QApplication::topLevelWidgets())
            window->close();
        QApplication::processEvents();
        ManagerSettings().ControlsMapFree();
        Services.reset();
    }

    // A panel on the page for one frame (the page is shown by Show()).
    QWidget* Panel()
    {
        if (!Page->layout())
            new QVBoxLayout(Page.get());
        auto* panel = new QWidget(Page.get());
        Page->layout()->addWidget(panel);
        return panel;
    }
    void Show()
    {
        Page->show();
        QApplication::processEvents();
    }
    // Everything the logs of this test wrote.
    QString Logged() const
    {
        QString text;
        QDirIterator it(
            Home.path(), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    test::PrivateSettingsHome Home;
    std::unique_ptr<ScopedFakeServices> Services;
    TConfigItem* Profile = nullptr;
    std::unique_ptr<QWidget> Page;
};

// A click on a check box's indicator, where a user clicks it (the box may
// be wider than its text).
inline void ClickBox(QAbstractButton* ABox)
{
    QTest::mouseClick(ABox, Qt::LeftButton, {}, QPoint(8, ABox->height() / 2));
}

// The message of what AAction throws; empty when it throws nothing.
template <class F> QString ThrownText(F&& AAction)
{
    try {
        AAction();
    } catch (const std::exception& E) {
        return ExceptionText(E);
    }
    return {};
}

}  // namespace tb::connsetuptest
