#pragma once
// The information pages window ("Pages"): the shop's content pages (terms,
// delivery information ...) listed with id, title, status, sort order and
// SEO keyword, and their editor: per language the title, the HTML text and
// the meta texts (General), the keyword, bottom and status flags and the
// sort order (Content), from 3.0 on the keyword per store and language
// (SEO), the layout per store (Design) and the stores the page shows in
// (Stores). The main window's Pages command opens it.
// Thread: main thread.

#include "catalog/CatalogEditorParts.h"
#include "foundation/UserRights.h"
#include "model/EntityChangeKinds.h"
#include "shopmodel/ModelInformation.h"
#include "ui/ControllerGridOf.h"
#include "ui/EditorBrantle.h"
#include "ui/SharedChild.h"
#include "ui/SharedDisplayerBaseGrid.h"

#include <QtCore/QPointer>

class QDockWidget;

namespace tb {

class TDisplayerCMS : public TOCDisplayerBaseGrid<TModelGetDataCMS> {
public:
    using TOCDisplayerBaseGrid::TOCDisplayerBaseGrid;
    QString ClassName() const override { return QStringLiteral("TDisplayerCMS"); }
    void CreateFrame() override;

protected:
    void InitializeColumns() override;
};

class TEditorCMS : public TOCEditor<TModelEditDataCMS> {
    Q_OBJECT

public:
    using TOCEditor::TOCEditor;
    QString ClassName() const override { return QStringLiteral("TEditorCMS"); }
    TFrameSharedEditorVerticalGridBrantle* ContentFrame() const { return FContent; }
    // The General tab's grid of a language.
    TFrameSharedEditorVerticalGridBrantle* LanguageFrame(const QVariant& ALanguage) const
    {
        return FLanguageFrames.value(ALanguage.toString());
    }
    TEditorTabSheet* LanguageTab(const QVariant& ALanguage) const
    {
        return FLanguageTabs.value(ALanguage.toString());
    }
    TLazyHtmlFrames* LangHtmlFrames() const { return FLangHtmlFrames; }

protected:
    void CreateTabs() override;
    void InitLanguageTabs(const QVariant& ALanguage, const QList<TEditorTabSheet*>& ATabs) override;
    TEntityChanges GetPostEntityChanges() const override { return {kEntityChangeInformation}; }
    TEntityChanges GetDeleteEntityChanges() const override { return {kEntityChangeInformation}; }
    int GetUserAccessPermissionId() override { return kInformationRight; }
    QString CaptionInfo() override { return QStringLiteral("Edit Information"); }

private:
    TFrameSharedEditorVerticalGridBrantle* FContent = nullptr;
    TLazyHtmlFrames* FLangHtmlFrames = nullptr;
    QHash<QString, TFrameSharedEditorVerticalGridBrantle*> FLanguageFrames;
    QHash<QString, TEditorTabSheet*> FLanguageTabs;
};

class TControllerCMS : public TControllerGridOf<TDisplayerCMS, TEditorCMS> {
public:
    using TControllerGridOf::TControllerGridOf;
    QString ClassName() const override { return QStringLiteral("TControllerCMS"); }
    QString EditorName() const override { return QStringLiteral("information page"); }
    TEditorCMS* EditorCMS() const { return EditorOf(); }
    TDisplayerCMS* DisplayerCMS() const { return DisplayerOf(); }

protected:
    TEntityChanges GetEntityChangesSubscription() const override
    {
        return {kEntityChangeInformation};
    }
    TInscription GetEditInscription() const override;
    TInscription GetDeleteInscription() const override;
};

class TfmCMS : public TfmSharedChild {
    Q_OBJECT

public:
    explicit TfmCMS(QWidget* AOwner = nullptr);

    QDockWidget* dpDisplayer;
    QDockWidget* dpEditor;
    TControllerCMS* Informations() const { return FInformations; }

protected:
    void CreateControllers() override;

private:
    QPointer<TControllerCMS> FInformations;
};

// Opens (or brings forward) the pages window in the main window.
TfmCMS* ShowInformationPages(TUiServices& AUi);
// The Pages command and its screenshot-tour steps.
void RegisterInformationPages(TUiServices& AUi);

}  // namespace tb
