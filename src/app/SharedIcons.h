#pragma once
// The shared image lists: one process-wide set of lists by size (16, 24,
// 32, 48 and 64 pixels) from which windows take their pictures by name.
// A name is a picture's resource name, the descriptive name followed by the
// pixel size and "_png" ("si_edit_24_png"); the size part is optional
// ("si_edit"). A picture comes, in this order, from a resource of exactly
// that name (":/si_edit_24_png"), from our own picture set (":/icons/
// si_edit.svg") or from the desktop's icon theme under the freedesktop name
// that fits it ("document-edit"). The list loads a picture the first time it
// is asked for and keeps its index for the life of the process.
//
//     const int index = SharedIcons().cil16()->GetImageIndex(QStringLiteral("si_edit_16_png"));
//     QIcon icon = SharedIcon(QStringLiteral("si_edit"));   // every size
//
// GUI thread.

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>

#include <memory>

class QImage;

namespace tb {

class TCommonImageList : public QObject {
    Q_OBJECT

public:
    TCommonImageList(int ASize, QObject* AOwner);
    ~TCommonImageList() override;

    int Width() const { return FSize; }
    int Height() const { return FSize; }
    int Count() const { return int(FImages.size()); }

    // The index of the named picture, loaded and added on first use; -1 when
    // no picture has that name (not remembered: the next call looks again).
    int GetImageIndex(const QString& AImageResName);
    QPixmap Pixmap(int AIndex) const;
    QIcon Icon(int AIndex) const;
    // Puts another picture (scaled to the list's size) at an index; false
    // for an index outside the list.
    bool ReplaceImage(int AIndex, const QPixmap& APicture);

    // A batch of additions is open until 100 ms after the last one.
    bool IsLocked() const { return FIsLocked; }

Q_SIGNALS:
    // Once per batch of additions, when it closes.
    void Changed();

private:
    void EndUpdate();

    int FSize;
    QHash<QString, int> FNameToIndexDict;
    QList<QPixmap> FImages;
    QTimer FEndUpdateTimer;
    bool FIsLocked = false;
};

class TSharedIcons : public QObject {
public:
    explicit TSharedIcons(QObject* AOwner = nullptr);
    ~TSharedIcons() override;

    TCommonImageList* cil16();
    TCommonImageList* cil24();
    TCommonImageList* cil32();
    TCommonImageList* cil48();
    TCommonImageList* cil64();
    // The list of that width (16, 24, 32, 48 or 64); null for another size.
    TCommonImageList* ListOfSize(int ASize);

private:
    std::unique_ptr<TCommonImageList> FLists[5];
};

// The process-wide instance, made on first use.
TSharedIcons& SharedIcons();

// The named picture at every size it has; a null icon when none has the name.
QIcon SharedIcon(const QString& AImageResName);
// The picture's descriptive name: lower case, without size and "_png".
QString SharedIconBaseName(const QString& AImageResName);
// The freedesktop icon names tried for a descriptive name, best first.
QStringList ThemeIconNames(const QString& AImageResName);

// The named picture into AImage at its own size (or ASize pixels for a
// drawn one); false when no picture has the name.
bool LoadPngFromResource(QImage& AImage, const QString& AImageResName, int ASize = 32);
bool LoadPictureFromResource(QPixmap& APicture, const QString& AImageResName, int ASize = 32);

// The icon theme of the program: Breeze (its dark variant under a dark
// skin) when installed, else whatever the desktop offers. Called at start
// and by every skin change.
void InitIconTheme(bool ADark = false);

// The sub-core's folder pictures of the category trees come from the shared
// 16-pixel list: the program calls this at start, before the sub-core is made.
void RegisterSharedIconLookup();

// The program's own icon (its logo in two sizes), for the title bars of
// every window, child windows included, and for the task bar.
QIcon ProgramIcon();
// Makes ProgramIcon the application's window icon (at start, before the
// first window).
void InstallProgramIcon();

}  // namespace tb
