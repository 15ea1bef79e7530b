#pragma once
// TTbIniSettings: the user-interface choices that belong to the program
// rather than to a connection profile (the grid view options of the
// standard grid items, side-panel and tab widths), kept in the section
// "CustomTillbaySettings" of "settings.ini" in the data folder. Booleans are
// stored as "1" and "0", integers as decimal text, strings unchanged, and the
// file's other sections (grid layouts) are kept as they are.
//
// Every group of reads or writes goes between BeginModifying and
// EndModifying; a write goes to disk at once (atomically).
// Thread: main thread.

#include <QtCore/QString>

#include <memory>

namespace tb {

class TTbIniFile;

class TTbIniSettings {
public:
    // The process-wide instance, made on first use.
    static TTbIniSettings& GetIniSettings();
    explicit TTbIniSettings(const QString& AIniFileName);
    ~TTbIniSettings();

    const QString& IniFileName() const { return FIniFileName; }
    // Points the instance at another file (tests, a data folder chosen later).
    void SetIniFileName(const QString& AFileName);

    void BeginModifying();
    void EndModifying();

    // The defaults when the key is missing or the file unreadable.
    bool GetBoolean(const QString& AName, bool ADefault) const;
    int GetInteger(const QString& AName, int ADefault) const;
    QString GetString(const QString& AName, const QString& ADefault) const;
    // Throw when the file cannot be written.
    void SetBoolean(const QString& AName, bool AValue);
    void SetInteger(const QString& AName, int AValue);
    void SetString(const QString& AName, const QString& AValue);

    static QString Section() { return QStringLiteral("CustomTillbaySettings"); }

private:
    void write(const QString& AName, const QString& AValue);

    QString FIniFileName;
    std::unique_ptr<TTbIniFile> FIniFile;
    int depth_ = 0;
};

// BeginModifying for the life of a block.
class TTbIniSettingsScope {
public:
    explicit TTbIniSettingsScope(TTbIniSettings& ASettings) : settings_(ASettings)
    {
        settings_.BeginModifying();
    }
    ~TTbIniSettingsScope() { settings_.EndModifying(); }
    TTbIniSettingsScope(const TTbIniSettingsScope&) = delete;
    TTbIniSettingsScope& operator=(const TTbIniSettingsScope&) = delete;

private:
    TTbIniSettings& settings_;
};

}  // namespace tb
