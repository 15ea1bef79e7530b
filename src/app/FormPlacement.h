#pragma once
// The stored placement (position, size, window state) of a form, kept in
// the one ini storage of form placements ("fs_settings.ini" in the data
// folder) under the form's component name. GUI thread.

#include <QtCore/QString>

class QWidget;

namespace tb {

class TFormPlacement {
public:
    enum Option { fpState = 1, fpSize = 2, fpLocation = 4 };

    TFormPlacement(QWidget* AForm, const QString& AIniFile);

    int Options() const { return FOptions; }
    void SetOptions(int AOptions) { FOptions = AOptions; }
    QString Path() const;  // the component name and a backslash

    void Restore();
    void Save();
    bool HasStored() const;

    // "fs_settings.ini" in the services' data folder; empty without them.
    static QString DefaultIniFile();

private:
    QWidget* FForm;
    QString FIniFile;
    int FOptions = fpState | fpSize | fpLocation;
};

}  // namespace tb
