/*
 * Lets a test run the import/export controller without a modal dialog. The constructor builds a
 * window, never shown here, with one widget for each panel it lists, and asks the registered frame
 * factory for the delimiter, preview and export target frames. The controller's side reaches
 * panels and frames through the interface's getters and hands over its import source and relations
 * frames through the setters. Meanwhile the test raises events on the shared options and reads or
 * writes the public fields directly. Execute calls whileModal and returns its answer, so the
 * script stands for all the time between opening and closing.
 */
#pragma once
// A stand-in for the older import/export wizard: a plain window with the
// panels the controller's side fills, the real delimiter, preview, regional
// and export target frames, and small stand-ins for the relations, export
// fields and options frames. Execute runs what the test scripted for the
// time the wizard would be modal. GUI thread.

#include "importexport/ui/FrameRegionalSettings.h"
#include "importexport/ui/ImpExpWizard.h"
#include "importexport/ui/ImportFrameFactory.h"

#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <memory>

namespace tb::test {

class StandInRelationsFrame : public QWidget, public IImpExpRelationsFrame {
public:
    using QWidget::QWidget;
    void SetMainTableFields(const QStringList& AFields) override { mainTableFields = AFields; }
    TImportRelations Relations() const override { return relations; }
    void SetRelations(const TImportRelations& ARelations) override { relations = ARelations; }
    QStringList IdentificationFields() const override { return ids; }
    QString IdentificationText() const override { return ids.join(QStringLiteral(", ")); }
    void SetIdentificationFields(const QStringList& AFields) override { ids = AFields; }

    QStringList mainTableFields;
    TImportRelations relations;
    QStringList ids;
};

class StandInExportFieldsFrame : public IImpExpExportFieldsFrame {
public:
    QStringList Fields() const override { return fields; }
    QStringList FieldLabels() const override { return labels.isEmpty() ? fields : labels; }
    QString FieldsAsString() const override { return asString; }
    // The result follows the order and spelling of the offered fields, not of AFields: with name
    // and sort_order offered, asking for " SORT_ORDER" and "NAME" gives name, sort_order. Names
    // that are not offered are dropped, and a name asked for twice is added twice.
    void SelectFields(const QStringList& AFields) override
    {
        fields.clear();
        // An explicit list wins; without one, offer reads the wizard's field list, and with
        // neither set nothing can be selected.
        const QStringList offered = offeredFields.isEmpty() && offer ? offer() : offeredFields;
        for (const QString& offered : offered)
            for (const QString& wanted : AFields)
                if (offered.compare(wanted.trimmed(), Qt::CaseInsensitive) == 0)
                    fields.append(offered);
    }
    void SetFieldsAsString(const QString& AText) override { asString = AText; }
    bool HeaderRow() const override { return header; }
    void SetHeaderRow(bool AValue) override { header = AValue; }

    QStringList offeredFields;
    // The wizard's field list, when offeredFields is empty.
    std::function<QStringList()> offer;
    QStringList fields;
    QStringList labels;
    QString asString;
    bool header = true;
};

class StandInOptionsFrame : public IImpExpOptionsFrame {
public:
    explicit StandInOptionsFrame(QStringList ACaptions) : captions(std::move(ACaptions)) { }
    int MethodValue() const override { return method; }
    // value() gives an empty string for an index outside the captions; method is public and can be
    // set without the range check in SetMethodValue.
    QString MethodDisplayValue() const override { return captions.value(method); }
    void SetMethodValue(int AIndex) override
    {
        // An index outside the captions is ignored and the earlier method stays.
        if (AIndex >= 0 && AIndex < captions.size())
            method = AIndex;
    }
    QString MultiValueSeparator() const override { return separator; }
    void SetMultiValueSeparator(const QString& AValue) override { separator = AValue; }
    TImpExpOptionList GetOptions() const override { return additional; }
    void SetOption(const QString& AName, const QString& AValue) override
    {
        // Only options already in additional are changed; an unknown name adds nothing.
        for (TImpExpOption& option : additional)
            if (option.Name == AName) {
                option.Value = AValue;
                option.DisplayValue = AValue;
            }
    }
    bool NeedSnapShot() const override { return snapshot; }
    void SetNeedSnapShot(bool AValue) override { snapshot = AValue; }

    QStringList captions;
    int method = 0;
    QString separator = QStringLiteral("|");
    TImpExpOptionList additional;
    bool snapshot = false;
};

class StandInWizard : public IImpExpWizard {
public:
    // AOptions is kept by reference, so it must outlive the wizard. A frame factory must be
    // registered before this runs, since it is used at once.
    explicit StandInWizard(TWizardOptions& AOptions) : options(AOptions)
    {
        window = std::make_unique<QWidget>();
        // The layout installs itself on the window; without it window->layout() in the loop below
        // would be null.
        new QVBoxLayout(window.get());
        for (TImpExpWizardPanel panel :
            {TImpExpWizardPanel::ExportConfigUse, TImpExpWizardPanel::ExportConfigSave,
                TImpExpWizardPanel::ImportConfigUse, TImpExpWizardPanel::ImportConfigSave,
                TImpExpWizardPanel::ImportSource, TImpExpWizardPanel::ImportRelations,
                TImpExpWizardPanel::ImportXML, TImpExpWizardPanel::ImportExcel}) {
            auto* widget = new QWidget(window.get());
            new QVBoxLayout(widget);
            window->layout()->addWidget(widget);
            panels[panel] = widget;
        }
        IImportFrameFactory* frames = ImportFrameFactory();
        importDelimiter = frames->CreateDelimiterFrame(window.get(), false);
        exportDelimiter = frames->CreateDelimiterFrame(window.get(), true);
        preview = frames->CreatePreviewFrame(window.get());
        exportTarget = frames->CreateSourceFrame(window.get(), true, TImportFrameFileKinds::CSV);
        importRegional = TFrameRegionalSettings::CreateFrame(window.get());
        exportRegional = TFrameRegionalSettings::CreateFrame(window.get());
        // Reads FieldList when called, so a list filled in after construction is seen. Dropping
        // the carriage returns from the copy lets "name\r\nsort_order\r\n" split into name and
        // sort_order, and the empty tail is skipped.
        exportFields.offer = [this] {
            QString list = options.FieldList;
            return list.replace(QLatin1Char('\r'), QString())
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        };
    }

    // A wizard without a script answers false; calling an empty function would throw.
    bool Execute() override { return whileModal ? whileModal(*this) : false; }
    // at() throws for a panel the constructor did not create.
    QWidget* Panel(TImpExpWizardPanel APanel) override { return panels.at(APanel); }
    IImportDelimiterFrame* DelimiterFrame(bool AExport) override
    {
        return AExport ? exportDelimiter : importDelimiter;
    }
    TFrameRegionalSettings* RegionalFrame(bool AExport) override
    {
        return AExport ? exportRegional : importRegional;
    }
    IImportPreviewFrame* PreviewFrame() override { return preview; }
    IImportSourceFrame* ExportTargetFrame() override { return exportTarget; }
    IImpExpExportFieldsFrame* ExportFieldsFrame() override { return &exportFields; }
    IImpExpOptionsFrame* OptionsFrame(bool AExport) override
    {
        return AExport ? static_cast<IImpExpOptionsFrame*>(&exportOptions) : &importOptions;
    }
    void SetImportSourceFrame(IImportSourceFrame* AFrame) override { importSource = AFrame; }
    void SetRelationsFrame(IImpExpRelationsFrame* AFrame) override { relations = AFrame; }
    IImpExpRelationsFrame* RelationsFrame() override { return relations; }
    // Keeps only the address, so the table must live as long as a test reads it, and a later
    // change to it is seen through the same pointer.
    void ShowOptions(bool AExport, const TImpExpOptionsTable& ATable) override
    {
        (AExport ? exportTable : importTable) = &ATable;
    }
    void ShowExportFieldListRows(const std::vector<TImpExpFieldListRow>& ARows) override
    {
        exportFieldRows = ARows;
    }
    void ShowImportRelationRows(const std::vector<TImpExpFieldListRow>& ARows) override
    {
        relationRows = ARows;
    }
    void ShowResults(const QString& AText) override { results = AText; }

    TWizardOptions& options;
    // Parent of the panel widgets, which Qt deletes with it.
    std::unique_ptr<QWidget> window;
    std::map<TImpExpWizardPanel, QWidget*> panels;
    IImportDelimiterFrame* importDelimiter = nullptr;
    IImportDelimiterFrame* exportDelimiter = nullptr;
    IImportPreviewFrame* preview = nullptr;
    IImportSourceFrame* exportTarget = nullptr;
    // Null until the controller's side calls SetImportSourceFrame; relations below waits for
    // SetRelationsFrame in the same way.
    IImportSourceFrame* importSource = nullptr;
    TFrameRegionalSettings* importRegional = nullptr;
    TFrameRegionalSettings* exportRegional = nullptr;
    IImpExpRelationsFrame* relations = nullptr;
    StandInExportFieldsFrame exportFields;
    // The position in this list is the method value, so 1 reads Add Only.
    StandInOptionsFrame importOptions{{QStringLiteral("Add and Modify "),
        QStringLiteral("Add Only"), QStringLiteral("Modify Only"), QStringLiteral("Just add")}};
    StandInOptionsFrame exportOptions{{QStringLiteral("All"), QStringLiteral("Selected")}};
    const TImpExpOptionsTable* exportTable = nullptr;
    const TImpExpOptionsTable* importTable = nullptr;
    std::vector<TImpExpFieldListRow> exportFieldRows;
    std::vector<TImpExpFieldListRow> relationRows;
    QString results;
    // What happens while the wizard would be shown; its result is Execute's.
    std::function<bool(StandInWizard&)> whileModal;
};

}  // namespace tb::test
