#pragma once
// Editor parts the catalogue editors (categories, information pages) share:
// the Design and Stores tabs, and the description tabs, each holding the
// shop's HTML editor frame (visual or source) over the language's
// description.
// Thread: main thread.

#include "ui/EditorGridFrames.h"
#include "ui/SharedEditorBase.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>

namespace tb {

class TFrameHtmlEditorSimple;

// The Design tab (the layout per store) and the Stores tab of a catalogue
// editor, in that order.
void AddDesignAndStoresTabs(TSharedEditorBase& AEditor, TSharedModelEditDataBase& ALayout,
    TSharedModelEditDataBase& AStore);

// The per-language tabs whose HTML editors wait for their first show: the
// editor is made then, once per tab, on its host (a panel filling the tab).
// What the user types there is posted to the language's rows, so the
// editor's Save and Cancel follow it as they follow the grids.
class TLazyHtmlFrames : public QObject {
public:
    explicit TLazyHtmlFrames(QObject* AOwner) : QObject(AOwner) { }
    // The frames still there let go of their language's rows.
    ~TLazyHtmlFrames() override;
    // The tab's HTML editor over that model's field, made when the tab
    // first shows; AHost receives it (its layout holds it).
    void Add(
        QWidget* ATab, QWidget* AHost, TSharedModelEditDataBase& AModel, const QString& AFieldName);
    bool IsPending(QWidget* ATab) const { return FPending.contains(ATab); }
    // The editor made on that tab; null before its first show.
    TFrameHtmlEditorSimple* FrameOf(QWidget* ATab) const;
    // No shown tab waits for its editor, and every editor made shows its
    // text (the visual one has loaded, or the source one is on).
    bool ShownEditorsReady() const;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    struct TPending {
        QWidget* Host;
        TSharedModelEditDataBase* Model;
        QString Field;
    };
    void Create(QWidget* ATab);
    // The language's rows posted with the frame's latest text.
    void PostRows(TFrameHtmlEditorSimple& AFrame);
    QHash<QWidget*, TPending> FPending;
    QHash<QWidget*, QPointer<TFrameHtmlEditorSimple>> FMade;
    QSet<TFrameHtmlEditorSimple*> FPostPending;
};

}  // namespace tb
