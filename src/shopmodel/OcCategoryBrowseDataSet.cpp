/*
 * Lists categories and products together as one dataset by building two SELECTs and joining them
 * with UNION. DoBeforeBuildSQL creates the product query and sets the joins and filters of both,
 * AddSelectField then adds each column to the two sides, and AfterBuildSQL appends the product
 * side and drops its builder. The filter picks between the contents of one category, a search by
 * name, and suggestions by attribute. The accessors read the current row, whichever side it came
 * from.
 */
#include "shopmodel/OcCategoryBrowseDataSet.h"

#include "db/SelectSQLBuilder.h"
#include "model/ModelInterfaces.h"
#include "platform/dataset/DataField.h"

namespace tb {

namespace {

// These names serve as dataset fields and as column aliases of the category SELECT, and the
// accessors read by them, so all three must stay the same.
const QString kBrowseIdField = QStringLiteral("id");
const QString kParentId = QStringLiteral("parent_id");
const QString kBrowseNameField = QStringLiteral("name");
const QString kKind = QStringLiteral("kind");
const QString kThumbnail = QStringLiteral("thumbnail");
const QString kHasChild = QStringLiteral("has_child");

// Not the backslash: it means something else inside a string literal.
constexpr char16_t kEscape = u'|';

}  // namespace

// Makes the typed text match literally by putting the escape character before each wildcard and
// before itself. The text 50%_a|b becomes the pattern %50|%|_a||b%.
QString BrowseNameContains(
    const QString& AExpression, const QString& AText, const ISqlLiteralRenderer& ARenderer)
{
    QString pattern;
    pattern.reserve(AText.size() + 2);
    pattern += u'%';
    for (const QChar c : AText) {
        if (c == u'%' || c == u'_' || c == QChar(kEscape))
            pattern += QChar(kEscape);
        pattern += c;
    }
    pattern += u'%';
    // The ESCAPE clause has to name the same character as the loop above, or the marks would be
    // searched for as text.
    return AExpression + QStringLiteral(" LIKE ") + ARenderer.QuotedString(pattern)
        + QStringLiteral(" ESCAPE ") + ARenderer.QuotedString(QString(QChar(kEscape)));
}

TOcCategoryBrowseDataSet::TOcCategoryBrowseDataSet(QObject* AOwner) : TOCModelGetDataBase(AOwner)
{
    // The fields are registered once here, and the SELECT columns follow from them.
    for (const QString& field :
        {kBrowseIdField, kParentId, kBrowseNameField, kKind, kThumbnail, kHasChild})
        DataFields().Add(field);
}

TOcCategoryBrowseDataSet::~TOcCategoryBrowseDataSet() = default;

int TOcCategoryBrowseDataSet::Language() const
{
    return ci().CurrentLanguageId();
}

int TOcCategoryBrowseDataSet::Id() const
{
    // The 0 is the fallback when the field gives no number.
    return FieldAsIntDef(kBrowseIdField, 0);
}

int TOcCategoryBrowseDataSet::ParentId() const
{
    return FieldAsIntDef(kParentId, 0);
}

QString TOcCategoryBrowseDataSet::Name() const
{
    return FieldAsString(kBrowseNameField);
}

QString TOcCategoryBrowseDataSet::Kind() const
{
    return FieldAsString(kKind);
}

QString TOcCategoryBrowseDataSet::Thumbnail() const
{
    return FieldAsString(kThumbnail);
}

bool TOcCategoryBrowseDataSet::HasChild() const
{
    return FieldAsIntDef(kHasChild, 0) > 0;
}

// UNION pairs columns by position, not by name, so each branch must add one column to both queries
// or none to either. The category side comes first and gives the result its names, which is why
// only it carries aliases. The product builder must already exist here.
void TOcCategoryBrowseDataSet::AddSelectField(TSelectSQLBuilder& ABuilder, const QString& AField)
{
    const TOCConnectionInfo& c = ci();
    TSelectSQLBuilder& products = *FUnionSqlB;
    if (AField == kBrowseIdField) {
        ABuilder.AddSelectFieldExp(ABuilder.mtf(c.fnCategory_CategoryId()), kBrowseIdField);
        products.AddSelectField(QStringLiteral("p"), c.fnProduct_ProductId());
    } else if (AField == kParentId) {
        // Suggestions come from every level: a parent means nothing there.
        if (SuggestionMode())
            return;
        ABuilder.AddSelectFieldExp(ABuilder.mtf(c.fnCategory_ParentId()), kParentId);
        // With a name filter the product query groups by product, so the category needs an
        // aggregate: a product in categories 20 and 35 shows 20.
        const QString category =
            TSelectSQLBuilder::tf(QStringLiteral("ptc"), c.fnProductToCategory_CategoryId());
        // A product found by its name stands once, under one of its categories.
        products.AddSelectFieldExp(FFilter.FilterByName.isEmpty()
                ? category
                : QStringLiteral("MIN(") + category + QLatin1Char(')'));
    } else if (AField == kBrowseNameField) {
        ABuilder.AddSelectField(
            QStringLiteral("cd"), c.fnCategoryDescription_Name(), kBrowseNameField);
        products.AddSelectField(QStringLiteral("pd"), c.fnProductDescription_Name());
    } else if (AField == kKind) {
        ABuilder.AddSelectFieldExp(
            QLatin1Char('\'') + BrowseKindCategory() + QLatin1Char('\''), kKind);
        products.AddSelectFieldExp(QLatin1Char('\'') + BrowseKindProduct() + QLatin1Char('\''));
    } else if (AField == kThumbnail) {
        // Categories carry this fixed text in place of an image path, while products bring their
        // own image column.
        ABuilder.AddSelectFieldExp(QStringLiteral("'CATEGORY_THUMB'"), kThumbnail);
        products.AddSelectField(QStringLiteral("p"), c.fnProduct_Image());
    } else if (AField == kHasChild) {
        // COUNT skips NULLs, so a category without products or subcategories gives 0 + 0 and the
        // result 0. Joining both tables multiplies rows, with 2 products and 3 subcategories each
        // counting 6, but only being above zero matters.
        ABuilder.AddSelectFieldExp(
            QStringLiteral("IF(COUNT(%1) + COUNT(%2) > 0, 1, 0)")
                .arg(TSelectSQLBuilder::tf(
                         QStringLiteral("ptc"), c.fnProductToCategory_CategoryId()),
                    TSelectSQLBuilder::tf(QStringLiteral("c2"), c.fnCategory_CategoryId())),
            kHasChild);
        // A product can never be opened further, so its side is a constant.
        products.AddSelectFieldExp(QStringLiteral("0"));
    } else {
        TOCModelGetDataBase::AddSelectField(ABuilder, AField);
        // An empty text takes the place of a column that the product side does not know.
        products.AddSelectFieldExp(QStringLiteral("''"));
    }
}

// Narrows a query to products that have the filter's attribute with the filter's value. The
// conditions stand in inner joins, so they act as filters without a WHERE. The text and the
// attribute's name are both compared in the given language, and both go through the renderer's
// quoting.
void TOcCategoryBrowseDataSet::AddAttributeJoins(
    TSelectSQLBuilder& ABuilder, const QString& AProductAlias, int ALanguage)
{
    const TOCConnectionInfo& c = ci();
    const ISqlLiteralRenderer& r = ABuilder.Renderer();
    const QString language = QString::number(ALanguage);
    ABuilder.AddInnerJoin(c.tnProductAttribute(), QStringLiteral("pa"),
        TSelectSQLBuilder::tf(AProductAlias, c.fnProduct_ProductId()) + QStringLiteral(" = ")
            + TSelectSQLBuilder::tf(QStringLiteral("pa"), c.fnProductAttribute_ProductId())
            + QStringLiteral(" AND ")
            + TSelectSQLBuilder::tf(QStringLiteral("pa"), c.fnProductAttribute_LanguageId())
            + QStringLiteral(" = ") + language + QStringLiteral(" AND ")
            + TSelectSQLBuilder::tf(QStringLiteral("pa"), c.fnProductAttribute_Text())
            + QStringLiteral(" = ") + r.QuotedString(FFilter.AttributeValue));
    ABuilder.AddInnerJoin(c.tnAttributeDescription(), QStringLiteral("ad"),
        TSelectSQLBuilder::tf(QStringLiteral("ad"), c.fnAttributeDescription_AttributeId())
            + QStringLiteral(" = ")
            + TSelectSQLBuilder::tf(QStringLiteral("pa"), c.fnProductAttribute_AttributeId())
            + QStringLiteral(" AND ")
            + TSelectSQLBuilder::tf(QStringLiteral("ad"), c.fnAttributeDescription_LanguageId())
            + QStringLiteral(" = ") + language + QStringLiteral(" AND ")
            + TSelectSQLBuilder::tf(QStringLiteral("ad"), c.fnAttributeDescription_Name())
            + QStringLiteral(" = ") + r.QuotedString(FFilter.AttributeName));
}

void TOcCategoryBrowseDataSet::DoBeforeBuildSQL(
    TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType)
{
    TOCModelGetDataBase::DoBeforeBuildSQL(ABuilder, ABuildSQLType);
    const TOCConnectionInfo& c = ci();
    const ISqlLiteralRenderer& r = ABuilder.Renderer();
    const int language = Language();
    const QString id = ABuilder.mtf(c.fnCategory_CategoryId());
    // The product query takes over the table prefix and the renderer, so both halves name tables
    // and quote values alike.
    FUnionSqlB = std::make_unique<TSelectSQLBuilder>(
        c.tnProduct(), ABuilder.TablePrefix(), QStringLiteral("p"), &r);
    // Its text ends up inside a larger statement, where a semicolon would cut that statement
    // short.
    FUnionSqlB->SetEndWithSemicolon(false);

    // Categories.
    ABuilder.AddInnerJoin(c.tnCategoryDescription(), QStringLiteral("cd"),
        id + QStringLiteral(" = ")
            + TSelectSQLBuilder::tf(QStringLiteral("cd"), c.fnCategoryDescription_CategoryId())
            + QStringLiteral(" AND ")
            + TSelectSQLBuilder::tf(QStringLiteral("cd"), c.fnCategoryDescription_LanguageId())
            + QStringLiteral(" = ") + QString::number(language));
    // The left join finds direct subcategories and keeps categories that have none.
    ABuilder.AddLeftJoin(c.tnCategory(), QStringLiteral("c2"),
        id + QStringLiteral(" = ")
            + TSelectSQLBuilder::tf(QStringLiteral("c2"), c.fnCategory_ParentId()));
    // Grouping by id folds the rows multiplied by the joins back into one per category, and gives
    // the counts of the has_child column their scope.
    ABuilder.AddGroupCondition(id);
    const QString ptcOn = id + QStringLiteral(" = ")
        + TSelectSQLBuilder::tf(QStringLiteral("ptc"), c.fnProductToCategory_CategoryId());
    // Suggested categories are those linked to at least one product with the wanted attribute. The
    // subquery lists these products, and the inner join drops categories without such a link.
    if (FFilter.ShowSuggestedCategories) {
        TSelectSQLBuilder suggested(c.tnProduct(), ABuilder.TablePrefix(), QStringLiteral("p"), &r);
        suggested.SetEndWithSemicolon(false);
        suggested.AddSelectField(QStringLiteral("p"), c.fnProduct_ProductId());
        AddAttributeJoins(suggested, QStringLiteral("p"), language);
        ABuilder.AddInnerJoin(c.tnProductToCategory(), QStringLiteral("ptc"),
            ptcOn + QStringLiteral(" AND ")
                + TSelectSQLBuilder::tf(QStringLiteral("ptc"), c.fnProductToCategory_ProductId())
                + QStringLiteral(" IN (") + suggested.ToString() + QLatin1Char(')'));
    } else {
        ABuilder.AddLeftJoin(c.tnProductToCategory(), QStringLiteral("ptc"), ptcOn);
        // A comparison with NULL is never true, so the category side yields no rows. It still has
        // to stand there, because it is the first half of the union and names the columns.
        if (FFilter.SHowSuggestedProducts)
            ABuilder.AddWhereCondition(id + QStringLiteral(" = NULL"));  // no category rows
        else if (FFilter.FilterByName.isEmpty())
            ABuilder.AddWhereCondition(
                QStringLiteral("t"), c.fnCategory_ParentId(), QVariant(FFilter.ParentId));
        else
            ABuilder.AddWhereCondition(BrowseNameContains(
                TSelectSQLBuilder::tf(QStringLiteral("cd"), c.fnCategoryDescription_Name()),
                FFilter.FilterByName, r));
    }

    // Products.
    TSelectSQLBuilder& products = *FUnionSqlB;
    const QString productId = products.mtf(c.fnProduct_ProductId());
    products.AddInnerJoin(c.tnProductDescription(), QStringLiteral("pd"),
        productId + QStringLiteral(" = ")
            + TSelectSQLBuilder::tf(QStringLiteral("pd"), c.fnProductDescription_ProductId())
            + QStringLiteral(" AND ")
            + TSelectSQLBuilder::tf(QStringLiteral("pd"), c.fnProductDescription_LanguageId())
            + QStringLiteral(" = ") + QString::number(language));
    if (!SuggestionMode()) {
        // As a left join this keeps products without a category in a search by name. When
        // browsing, the condition on the category removes them again.
        products.AddLeftJoin(c.tnProductToCategory(), QStringLiteral("ptc"),
            productId + QStringLiteral(" = ")
                + TSelectSQLBuilder::tf(QStringLiteral("ptc"), c.fnProductToCategory_ProductId()));
        if (FFilter.FilterByName.isEmpty()) {
            products.AddWhereCondition(QStringLiteral("ptc"), c.fnProductToCategory_CategoryId(),
                QVariant(FFilter.ParentId));
        } else {
            products.AddWhereCondition(BrowseNameContains(
                TSelectSQLBuilder::tf(QStringLiteral("pd"), c.fnProductDescription_Name()),
                FFilter.FilterByName, r));
            // A product in three categories would otherwise appear three times in the search
            // result.
            products.AddGroupCondition(productId);
        }
    } else if (FFilter.SHowSuggestedProducts) {
        // Suggested products are found by attribute alone, so neither the parent nor the name
        // filter applies.
        AddAttributeJoins(products, QStringLiteral("p"), language);
    } else {
        // Only categories are suggested in this case, and AfterBuildSQL leaves the product query
        // out as well.
        products.SetLimit(0);
    }
}

void TOcCategoryBrowseDataSet::AfterBuildSQL(
    TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType)
{
    TOCModelGetDataBase::AfterBuildSQL(ABuilder, ABuildSQLType);
    // The product side is turned into text only now, after its columns have been added.
    if (FUnionSqlB && (!SuggestionMode() || FFilter.SHowSuggestedProducts))
        ABuilder.AddUnion(FUnionSqlB->ToString());
    // The builder lives for one build only. AddSelectField dereferences it, so DoBeforeBuildSQL
    // has to run again before the next one.
    FUnionSqlB.reset();
}

}  // namespace tb
