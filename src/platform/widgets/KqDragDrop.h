#pragma once
// File drop targets: components that let a control accept files dropped on
// it from a file manager or another program, through Qt drag and drop.
// TKqDragDropFiles takes real files (file URLs of text/uri-list);
// TVirtualFileDropTarget also takes virtual files, offered only as a name
// and the file's contents (a mail attachment, an image from a browser).
// Both report dropped file names through OnDropFiles, once per drop.
// GUI thread.

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <functional>

class QMimeData;

namespace tb {

class TKqCustomDragDropFiles : public QObject {
    Q_OBJECT

public:
    using TDropFilesEvent = std::function<void(QObject* ASender, const QStringList& AFiles)>;
    explicit TKqCustomDragDropFiles(QObject* AOwner = nullptr) : QObject(AOwner) { }

    TDropFilesEvent OnDropFiles;

    QWidget* Target() const { return FTarget.data(); }
    // The previous target stops taking drops (as it did before); a freed
    // target leaves by itself.
    void SetTarget(QWidget* AControl);

    // The local files among the dropped URLs, in their order.
    static QStringList LocalFiles(const QMimeData& AData);

protected:
    void DoDropFiles(const QStringList& AFiles);
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    // Whether the drag carries something this target takes.
    virtual bool Accepts(const QMimeData& AData) const = 0;
    virtual void HandleDrop(const QMimeData& AData) = 0;

private:
    QPointer<QWidget> FTarget;
    bool FTargetAcceptedDrops = false;
};

class TKqDragDropFiles : public TKqCustomDragDropFiles {
    Q_OBJECT

public:
    explicit TKqDragDropFiles(QObject* AOwner = nullptr) : TKqCustomDragDropFiles(AOwner) { }
    ~TKqDragDropFiles() override { SetTarget(nullptr); }

protected:
    bool Accepts(const QMimeData& AData) const override;
    void HandleDrop(const QMimeData& AData) override;
};

// The name and contents of a virtual file, read from the formats a drag
// source offers: the file-group descriptors (wide and ANSI) and the file
// contents of Windows sources, the suggested file name of KDE sources, the
// file name of a remote URL, and for contents also raw octets or an image.
class TVirtualFileDataFormat {
public:
    static const QString kFileContents;
    static const QString kFileGroupDescriptorW;
    static const QString kFileGroupDescriptor;
    static const QString kSuggestedFileName;

    // False when the drag offers no name.
    bool Assign(const QMimeData& AData);
    // The same data for a drag of our own.
    void AssignTo(QMimeData& AData) const;
    void Clear();
    bool HasData() const { return !FFileName.isEmpty(); }
    bool NeedsData() const { return FFileName.isEmpty() || FFileStream.isEmpty(); }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString& AName) { FFileName = AName; }
    const QByteArray& FileStream() const { return FFileStream; }
    void SetFileStream(const QByteArray& AData) { FFileStream = AData; }

    // The first entry's name of a file-group descriptor; empty when none.
    static QString DescriptorFileName(const QByteArray& ADescriptor, bool AWide);
    static QByteArray MakeDescriptor(const QString& AFileName, bool AWide);

private:
    QString FFileName;
    QByteArray FFileStream;
};

class TVirtualFileDropTarget : public TKqCustomDragDropFiles {
    Q_OBJECT

public:
    using TVirtualFileDroppedEvent =
        std::function<void(const QString& AFileName, const QByteArray& AFileStream)>;
    explicit TVirtualFileDropTarget(QObject* AOwner = nullptr) : TKqCustomDragDropFiles(AOwner) { }
    ~TVirtualFileDropTarget() override { SetTarget(nullptr); }

    TVirtualFileDroppedEvent OnVirtualFileDropped;

protected:
    bool Accepts(const QMimeData& AData) const override;
    // Real files win, except that a single real file together with a
    // virtual file comes as the virtual file.
    void HandleDrop(const QMimeData& AData) override;
};

}  // namespace tb
