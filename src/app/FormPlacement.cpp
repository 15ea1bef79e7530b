/*
 * Saves a form's geometry and maximized state to an ini file and applies them again, in a group
 * named after the form's objectName. That name must therefore be set before Restore or Save and
 * stay the same between runs. An empty file name or no options turns both into no-ops.
 */
#include "app/FormPlacement.h"

#include "foundation/ServiceInterfaces.h"

#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtWidgets/QWidget>

namespace tb {

TFormPlacement::TFormPlacement(QWidget* AForm, const QString& AIniFile)
    : FForm(AForm), FIniFile(AIniFile)
{
}

QString TFormPlacement::Path() const
{
    return FForm->objectName() + QLatin1Char('\\');
}

QString TFormPlacement::DefaultIniFile()
{
    const auto services = CommonUtilsMethods();
    if (!services)
        return {};
    const QString dir = services->GetUserAppDataDir();
    if (dir.isEmpty())
        return {};
    return QDir(dir).filePath(QStringLiteral("fs_settings.ini"));
}

// Width stands for the whole record, since Save writes all the keys together.
bool TFormPlacement::HasStored() const
{
    if (FIniFile.isEmpty())
        return false;
    QSettings ini(FIniFile, QSettings::IniFormat);
    return ini.contains(FForm->objectName() + QStringLiteral("/Width"));
}

void TFormPlacement::Restore()
{
    if (FIniFile.isEmpty() || FOptions == 0 || !HasStored())
        return;
    QSettings ini(FIniFile, QSettings::IniFormat);
    ini.beginGroup(FForm->objectName());
    if (FOptions & fpSize)
        FForm->resize(ini.value(QStringLiteral("Width"), FForm->width()).toInt(),
            ini.value(QStringLiteral("Height"), FForm->height()).toInt());
    if (FOptions & fpLocation)
        FForm->move(ini.value(QStringLiteral("Left"), FForm->x()).toInt(),
            ini.value(QStringLiteral("Top"), FForm->y()).toInt());
    // Only sets the maximized state, never clears it. Coming after size and position, it leaves
    // those as the form's normal geometry.
    if ((FOptions & fpState) && ini.value(QStringLiteral("Maximized"), false).toBool())
        FForm->setWindowState(FForm->windowState() | Qt::WindowMaximized);
}

void TFormPlacement::Save()
{
    if (FIniFile.isEmpty() || FOptions == 0)
        return;
    QSettings ini(FIniFile, QSettings::IniFormat);
    ini.beginGroup(FForm->objectName());
    // A maximized form stores its normal geometry, so that leaving the maximized state in a later
    // run gives back the former size.
    const QRect normal = FForm->isMaximized() ? FForm->normalGeometry() : FForm->geometry();
    ini.setValue(QStringLiteral("Left"), normal.x());
    ini.setValue(QStringLiteral("Top"), normal.y());
    ini.setValue(QStringLiteral("Width"), normal.width());
    ini.setValue(QStringLiteral("Height"), normal.height());
    ini.setValue(QStringLiteral("Maximized"), FForm->isMaximized());
}

}  // namespace tb
