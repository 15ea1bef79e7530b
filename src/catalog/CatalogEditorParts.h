#pragma once
// Editor parts the catalogue editors (categories, information pages) share:
// the shop's layouts as a lookup, the Design tab (the layout per store),
// the description tab (the HTML text of one language), and the edit
// properties of memo, enabled/disabled, date and picture-name rows.
//
// The product editor's issue builds the product flavour of some of these
// (the layout tab, the HTML editor frame); until both meet they live in the
// namespace tb::standin under the names the product side uses, so moving to
// one shared class is a change of using-declarations. The description tab
// edits the HTML source with a preview beside it: the embedded HTML editor
// comes with its own subsystem. The preview loads nothing: pictures and
// links of a description from the shop's database are never fetched.
// Thread: main thread.

#include "catalog/CatalogLookups.h"
#include "platform/dataset/DataEvents.h"
#include "ui/EditorGridFrames.h"
#include "ui/SharedEditorBase.h"

class QPlainTextEdit;
class QTextEdit;

namespace tb {

// The shop's layouts by name.
class TModelGetDataLayoutList : public TOCModelGetDataBase {
public:
    using TOCModelGetDataBase::TOCModelGetDataBase;

protected:
    QString GetMainTableName() const override { return ci().tnLayout(); }
    QString GetIdFieldName() const override { return ci().fnLayout_LayoutId(); }
};

class THelperEditPropLayoutList : public THelperEditPropLookupOf<TModelGetDataLayoutList> {
public:
    using THelperEditPropLookupOf::THelperEditPropLookupOf;
    QString ClassName() const override { return QStringLiteral("THelperEditPropLayoutList"); }
    QString KeyFieldName() const override { return ci().fnLayout_LayoutId(); }
    QString ListFieldName() const override { return ci().fnLayout_Name(); }
};

using TTbLookupComboBoxPropertiesLayout = TTbLookupComboBoxPropertiesOf<THelperEditPropLayoutList>;

namespace standin {

// Several lines of text; the cell shows the first line.
class TTbMemoEditProperties : public TTbEditProperties {
public:
    QString displayText(const QVariant& AValue) const override;
    QWidget* createEditor(QWidget* AParent) const override;
    void setEditorValue(QWidget* AEditor, const QVariant& AValue) const override;
    QVariant editorValue(QWidget* AEditor) const override;
};

// A status stored as 1 ("Enabled") or 0 ("Disabled").
class TTbRadioButtonPropertiesEnabledDisabled : public TTbEditProperties {
public:
    QString displayText(const QVariant& AValue) const override;
    QWidget* createEditor(QWidget* AParent) const override;
    void setEditorValue(QWidget* AEditor, const QVariant& AValue) const override;
    QVariant editorValue(QWidget* AEditor) const override;
};

// A date and time shown in the locale's short form; never edited in place.
class TTbDateEditProperties : public TTbEditProperties {
public:
    QString displayText(const QVariant& AValue) const override;
    QWidget* createEditor(QWidget*) const override { return nullptr; }
};

// The shop name of a picture ("catalog/demo/x.jpg") as text.
class TTbImageProperties : public TTbEditProperties { };

// An SEO keyword as text (the frames check it before a post).
class TTbUrlAliasProperties : public TTbEditProperties { };

// The Design tab: one row per store (the default store first) with the
// layout the entity uses there.
class TFrameEditorEntityLayout : public TFrameEditorFixedGridBaseOpenCart {
    Q_OBJECT

public:
    TFrameEditorEntityLayout(
        TSharedModelEditDataBase& AModel, const QString& ALayoutField, QWidget* AParent);

protected:
    void CreateColumns() override;

private:
    QString FLayoutField;
};

// The HTML text of one field of an edit model: its source, written to the
// model as it is typed, and a preview of it.
class TFrameHtmlEditorBrantle : public TOCFrameEditor, private TDataLink {
    Q_OBJECT

public:
    TFrameHtmlEditorBrantle(
        TSharedModelEditDataBase& AModel, const QString& AFieldName, QWidget* AParent);
    ~TFrameHtmlEditorBrantle() override;

    QPlainTextEdit* Source() const { return FSource; }
    QTextEdit* Preview() const { return FPreview; }
    // The model's value shown again (the frame follows its model's rows
    // by itself; this is for the first show).
    void LoadValue();
    // The user changed the text (after the model has it).
    std::function<void()> OnHtmlChanged;

protected:
    void DoEdit(const QList<int>& AIdList) override;

private:
    void dataEvent(TDataEvent AEvent, qintptr AInfo) override;
    void SourceEdited();

    QString FFieldName;
    QPlainTextEdit* FSource;
    QTextEdit* FPreview;
    TDataSet* FLinked = nullptr;
    bool FWriting = false;
};

}  // namespace standin

// The per-language tabs whose HTML editors wait for their first show: the
// editor is made then, once per tab, on AParent (a panel filling the tab).
// The Design tab (the layout per store) and the Stores tab of a catalogue
// editor, in that order.
void AddDesignAndStoresTabs(TSharedEditorBase& AEditor, TSharedModelEditDataBase& ALayout,
    const QString& ALayoutField, TSharedModelEditDataBase& AStore);

class TLazyHtmlFrames : public QObject {
public:
    explicit TLazyHtmlFrames(QObject* AOwner) : QObject(AOwner) { }
    // The tab's HTML editor over that model's field, made when the tab
    // first shows; AHost receives it (its layout holds it).
    void Add(
        QWidget* ATab, QWidget* AHost, TSharedModelEditDataBase& AModel, const QString& AFieldName);
    bool IsPending(QWidget* ATab) const { return FPending.contains(ATab); }
    // The editor made on that tab; null before its first show.
    standin::TFrameHtmlEditorBrantle* FrameOf(QWidget* ATab) const { return FMade.value(ATab); }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    struct TPending {
        QWidget* Host;
        TSharedModelEditDataBase* Model;
        QString Field;
    };
    void Create(QWidget* ATab);
    QHash<QWidget*, TPending> FPending;
    QHash<QWidget*, standin::TFrameHtmlEditorBrantle*> FMade;
};

}  // namespace tb
