/*
 * Finds pictures by name and keeps them in image lists of fixed pixel sizes. A name is tried as a
 * resource first, then cut down to its base name for the built-in drawings and the theme table,
 * and the first hit ends the search. A list turns the hit into a square pixmap and returns its
 * position, which stays valid because entries are appended or replaced and not removed. Additions
 * restart a one-shot timer, so a burst of them ends in a single Changed signal. The set of lists
 * is made on first use and is parented to the application object if one exists.
 */
#include "app/SharedIcons.h"

#include "app/SubCore.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

namespace tb {

namespace {

// Measures the quiet time since the latest addition, not the length of a batch: pictures added at
// 0, 60 and 120 ms produce one Changed at about 220 ms.
constexpr int kEndUpdateMs = 100;
// A size's position here is also its slot in FLists. A new size needs a longer FLists and a higher
// loop limit in ListOfSize as well.
constexpr int kSizes[5] = {16, 24, 32, 48, 64};

// Descriptive names and the freedesktop names that fit them, best first.
// A name of our own picture set (icons/<name>.svg) is not listed here: our
// own picture wins.
struct TThemeName {
    // Compared with the result of SharedIconBaseName, so an entry with capital letters would not
    // be found. Names such as "pi_text16" keep their digits because no underscore stands before
    // them.
    const char* Name;
    // One or more theme names separated by '|', in the order in which ThemeIcon tries them.
    const char* Theme;
};

// Each name should appear once: the map is filled with insert, so a second row with the same name
// would replace the first one instead of adding candidates.
const TThemeName kThemeNames[] = {
    {"si_add", "list-add"},
    {"si_add_link", "insert-link"},
    {"si_active_scheduled_tasks", "chronometer-start"},
    {"si_arrow_left", "go-previous"},
    {"si_arrow_right", "go-next"},
    {"si_arrow_up", "go-up"},
    {"si_autowidth", "zoom-fit-width"},
    {"si_backup_restore", "backup|document-save"},
    {"si_batch_data", "mail-queue|view-list-details"},
    {"si_bestfit", "zoom-fit-best"},
    {"si_browse_ftp", "folder-network"},
    {"si_check_box", "checkbox|emblem-checked"},
    {"si_check_box_list", "view-list-details"},
    {"si_check_box_uncheck", "edit-select-none"},
    {"si_clear", "edit-clear-all"},
    {"si_clone", "edit-clone|edit-copy"},
    {"si_closewindow", "window-close"},
    {"si_collapse", "collapse-all|go-up"},
    {"si_connection_wizard", "network-connect|network-wired"},
    {"si_copy", "edit-copy"},
    {"si_cross_red", "dialog-cancel|edit-delete"},
    {"si_csv_text", "text-csv"},
    {"si_custom_report", "office-report|x-office-document"},
    {"si_custom_sql", "text-x-sql|application-sql"},
    {"si_customer_group_entity", "group|system-users"},
    {"si_customize_sql", "text-x-sql"},
    {"si_database", "server-database|network-server-database"},
    {"si_delete", "edit-delete"},
    {"si_delete_selected", "edit-delete-remove|edit-delete"},
    {"si_down_orange", "go-down"},
    {"si_downloads", "folder-download"},
    {"si_drive", "drive-harddisk"},
    {"si_edit", "document-edit"},
    {"si_email_queue", "mail-queue"},
    {"si_email_templates", "mail-message-new"},
    {"si_exclamation", "dialog-warning"},
    {"si_exit", "application-exit"},
    {"si_expand", "expand-all|go-down"},
    {"si_export", "document-export"},
    {"si_exportgrid", "document-export-table|document-export"},
    {"si_facebook", "im-facebook"},
    {"si_file_for_export", "document-export"},
    {"si_filter", "view-filter"},
    {"si_filter_add", "kt-add-filters|view-filter"},
    {"si_filter_delete", "kt-remove-filters|view-filter"},
    {"si_filter_list", "view-filter"},
    {"si_filterrow", "view-filter"},
    {"si_flags", "preferences-desktop-locale"},
    {"si_folderopened_orange", "folder-orange|folder-open"},
    {"si_folderopened_yellow", "folder-yellow|folder-open"},
    {"si_folderopened_yellow_disabled", "folder-grey|folder"},
    {"si_folderopened_yellow_empty", "folder"},
    {"si_ftp", "folder-network|network-server"},
    {"si_ftp_tasks_queue", "kt-queue-manager|folder-network"},
    {"si_get", "cloud-download|download"},
    {"si_go_to_error", "dialog-error|go-jump"},
    {"si_grid_view", "view-grid"},
    {"si_groupbox", "view-group|object-group"},
    {"si_help", "help-contents|help-browser"},
    {"si_hide_advanced_options", "go-up"},
    {"si_history", "view-history|document-open-recent"},
    {"si_id", "view-barcode|tag"},
    {"si_images", "folder-pictures|image-x-generic"},
    {"si_import", "document-import"},
    {"si_importexport", "document-import-export|document-import"},
    {"si_ip_addresses", "network-wired"},
    {"si_languages", "languages|preferences-desktop-locale"},
    {"si_layout", "tool_pagelayout|view-split-left-right"},
    {"si_left_all", "go-first"},
    {"si_left_one", "go-previous"},
    {"si_left_orange", "go-previous"},
    {"si_link", "link|insert-link"},
    {"si_link_add", "insert-link"},
    {"si_link_break", "remove-link|edit-delete"},
    {"si_link_delete", "remove-link|edit-delete"},
    {"si_list_view", "view-list-details"},
    {"si_logs", "text-x-log|utilities-log-viewer|text-plain"},
    {"si_minimizeall", "window-minimize"},
    {"si_ok_green", "dialog-ok-apply|dialog-ok"},
    {"si_pagination_goto_first_page", "go-first-view-page|go-first"},
    {"si_pagination_goto_last_page", "go-last-view-page|go-last"},
    {"si_pagination_goto_next_page", "go-next-view-page|go-next"},
    {"si_pagination_goto_prev_page", "go-previous-view-page|go-previous"},
    {"si_paste", "edit-paste"},
    {"si_plugin", "plugins|preferences-plugin|application-x-addon"},
    {"si_plus_green", "list-add"},
    {"si_post", "cloud-upload|upload-media"},
    {"si_preferences", "configure|preferences-system"},
    {"si_raw_table_edit", "table|x-office-spreadsheet"},
    {"si_reconnect", "view-refresh"},
    {"si_refresh", "view-refresh"},
    {"si_refresh_all", "view-refresh"},
    {"si_refresh_blue", "view-refresh"},
    {"si_related_products", "link"},
    {"si_remove_from_currrent_category", "list-remove"},
    {"si_report", "office-report|x-office-document"},
    {"si_reset_green", "edit-reset|view-refresh"},
    {"si_restore_default_layout", "kt-restore-defaults|edit-reset"},
    {"si_reverse_check_uncheck_green", "edit-select-invert"},
    {"si_right_all", "go-last"},
    {"si_right_one", "go-next"},
    {"si_right_orange", "go-next"},
    {"si_save", "document-save"},
    {"si_save_to_csv", "text-csv"},
    {"si_save_to_html", "text-html"},
    {"si_save_to_txt", "text-plain"},
    {"si_save_to_xls", "x-office-spreadsheet"},
    {"si_save_to_xlsx", "x-office-spreadsheet"},
    {"si_save_to_xml", "text-xml"},
    {"si_scheduled_tasks", "view-calendar-tasks|appointment-new"},
    {"si_search", "edit-find"},
    {"si_shop", "applications-internet|internet-services"},
    {"si_shop_network", "applications-internet|network-workgroup"},
    {"si_show_advanced_options", "go-down"},
    {"si_simple_expression_field", "code-variable"},
    {"si_sql_logs", "text-x-sql|text-x-log"},
    {"si_switchconnection", "network-connect|network-wired"},
    {"si_table", "table|x-office-spreadsheet"},
    {"si_tbcombo_check", "edit-select-all"},
    {"si_tbcombo_refresh", "view-refresh"},
    {"si_tbcombo_uncheck", "edit-select-none"},
    {"si_transactions", "view-financial-transfer|view-bank"},
    {"si_twitter", "im-twitter"},
    {"si_up_orange", "go-up"},
    {"si_view_adminpanel", "applications-internet"},
    {"si_view_detailed", "view-list-details"},
    {"si_view_icons", "view-list-icons"},
    {"si_view_page", "text-html|applications-internet"},
    {"si_vote_for_feature", "emblem-favorite|starred|mail-send"},
    {"si_window_scheduler", "view-calendar"},
    {"si_xml_options", "text-xml"},
    {"si_spreadsheet_options", "x-office-spreadsheet"},
    {"si_select_import_source", "document-import"},
    {"si_shipping", "mail-send"},
    {"si_invoice", "document-print"},
    {"si_receipt_options", "document-print"},
    {"si_addresses", "x-office-address-book|contact-new"},
    {"si_attributes_entity", "tag"},
    {"si_option_entity", "games-config-options|configure"},
    {"si_optionvalue_entity", "games-config-options"},
    {"si_pages", "text-html"},
    {"si_skins", "preferences-desktop-theme|color-management"},
    {"si_products_mass_change", "document-edit"},
    {"si_order_total", "view-financial-account-cash|accessories-calculator"},
    {"si_options_2", "games-config-options"},
    {"si_auto_backup", "backup|document-save"},
    // The groups of option types.
    {"pi_pointer16", "edit-select|input-mouse"},
    {"pi_text16", "insert-text|text-plain"},
    {"pi_file16", "document-open|text-x-generic"},
    {"pi_date16", "view-calendar|x-office-calendar"},
};

// The map is built on the first call and then shared, so later lookups cost one hash access. The
// reference stays valid because the map is a static local.
const QHash<QString, QStringList>& ThemeNameMap()
{
    static const QHash<QString, QStringList> map = [] {
        QHash<QString, QStringList> result;
        // "backup|document-save" becomes a list of two candidates, and "edit-copy" a list of one.
        for (const TThemeName& entry : kThemeNames)
            result.insert(QString::fromLatin1(entry.Name),
                QString::fromLatin1(entry.Theme).split(u'|', Qt::SkipEmptyParts));
        return result;
    }();
    return map;
}

// A resource of exactly the asked name (or its lower-case spelling).
QString ExactResource(const QString& AImageResName)
{
    // Resource paths are case-sensitive, hence the second try. The spelling as given goes first,
    // so a resource with capitals in its name can still be reached.
    for (const QString& name : {AImageResName, AImageResName.toLower()}) {
        const QString path = QStringLiteral(":/") + name;
        if (QFile::exists(path))
            return path;
    }
    // An empty path means not found; callers test for it before they build an icon.
    return {};
}

// Expects a name already reduced by SharedIconBaseName. The drawings are SVG files that scale, so
// one file serves "si_edit_16_png" and "si_edit_48_png" alike.
QString OwnPicture(const QString& ABaseName)
{
    const QString path = QStringLiteral(":/icons/") + ABaseName + QStringLiteral(".svg");
    return QFile::exists(path) ? path : QString();
}

// The program's theme, unless a skin or the start has set it already.
void EnsureIconTheme()
{
    // The check runs once per process, at the first theme lookup. Later theme changes come from
    // direct calls of InitIconTheme, and this function does not override them.
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString current = QIcon::themeName();
    // "hicolor" is the base theme that the freedesktop rules fall back to, so finding it counts as
    // no theme having been chosen.
    if (current.isEmpty() || current == QStringLiteral("hicolor"))
        InitIconTheme(false);
}

// Each candidate is tested before use, so a theme without the best match still gives a picture:
// "si_clone" takes "edit-clone" if present, else "edit-copy". With no match, or no row in the
// table, the icon is null.
QIcon ThemeIcon(const QString& ABaseName)
{
    EnsureIconTheme();
    for (const QString& name : ThemeIconNames(ABaseName)) {
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return {};
}

}  // namespace

// " SI_Edit_24_PNG " becomes "si_edit_24_png" and then "si_edit"; "si_edit_24" and "si_edit_png"
// give the same result.
QString SharedIconBaseName(const QString& AImageResName)
{
    // Both parts are optional and tied to the end of the name, so digits elsewhere in it are kept.
    static const QRegularExpression suffix(QStringLiteral("(_[0-9]+)?(_png)?$"));
    // Lower-casing must come before the removal, because the pattern knows only the lower-case
    // "_png". Trimming matters too, since a trailing space would keep the suffix away from the
    // end.
    QString name = AImageResName.trimmed().toLower();
    name.remove(suffix);
    return name;
}

QStringList ThemeIconNames(const QString& AImageResName)
{
    // An unknown name yields an empty list, which makes the loop in ThemeIcon end without a
    // result.
    return ThemeNameMap().value(SharedIconBaseName(AImageResName));
}

QIcon SharedIcon(const QString& AImageResName)
{
    if (AImageResName.trimmed().isEmpty())
        return {};
    // The full name is used here, size included, so a bitmap made for one size wins over the
    // scalable drawing of the same base name.
    if (const QString exact = ExactResource(AImageResName); !exact.isEmpty())
        return QIcon(exact);
    const QString base = SharedIconBaseName(AImageResName);
    if (const QString own = OwnPicture(base); !own.isEmpty())
        return QIcon(own);
    return ThemeIcon(base);
}

// A resource of the exact name is returned at its own pixel size and ASize is ignored; ASize
// counts only for a picture rendered from an icon. Callers that need fixed dimensions must check
// them, as GetImageIndex does.
bool LoadPngFromResource(QImage& AImage, const QString& AImageResName, int ASize)
{
    if (const QString exact = ExactResource(AImageResName); !exact.isEmpty()) {
        QImage image(exact);
        // A resource that exists but cannot be decoded does not end the search here; the icon
        // route below still gets its turn.
        if (!image.isNull()) {
            AImage = image;
            return true;
        }
    }
    const QIcon icon = SharedIcon(AImageResName);
    if (icon.isNull())
        return false;
    // A bitmap icon is not enlarged, so the result can be smaller than ASize. AImage is assigned
    // before the null test, so on this path a false return can leave it null.
    AImage = icon.pixmap(ASize, ASize).toImage();
    return !AImage.isNull();
}

bool LoadPictureFromResource(QPixmap& APicture, const QString& AImageResName, int ASize)
{
    // Loading goes through a local image, so APicture keeps its old content when the load fails.
    QImage image;
    if (!LoadPngFromResource(image, AImageResName, ASize))
        return false;
    APicture = QPixmap::fromImage(image);
    return true;
}

void InitIconTheme(bool ADark)
{
    // Themes installed by the setup script; the desktop's own paths stay.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& path : {QStringLiteral("/usr/share/icons"),
             QDir::homePath() + QStringLiteral("/.local/share/icons")}) {
        // Skin changes call this again, and without the test the list would grow each time.
        // Appending keeps the existing paths ahead of these two in the search.
        if (!paths.contains(path))
            paths.append(path);
    }
    QIcon::setThemeSearchPaths(paths);
    const QString wanted = ADark ? QStringLiteral("breeze-dark") : QStringLiteral("breeze");
    for (const QString& path : paths) {
        // The index.theme file is what makes a folder an icon theme. If no path has one for the
        // wanted name, the current theme name is left alone.
        if (QFile::exists(path + u'/' + wanted + QStringLiteral("/index.theme"))) {
            QIcon::setThemeName(wanted);
            break;
        }
    }
    // Set whether or not Breeze was found, so that icons missing from the current theme have a
    // second place to come from.
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

// ---------------------------------------------------------------------------

TCommonImageList::TCommonImageList(int ASize, QObject* AOwner) : QObject(AOwner), FSize(ASize)
{
    FEndUpdateTimer.setInterval(kEndUpdateMs);
    FEndUpdateTimer.setSingleShot(true);
    // Never before the 100 ms: a coarse timer may fire a few ms early.
    FEndUpdateTimer.setTimerType(Qt::PreciseTimer);
    connect(&FEndUpdateTimer, &QTimer::timeout, this, &TCommonImageList::EndUpdate);
}

TCommonImageList::~TCommonImageList() = default;

// Returns a known index at once, else loads the picture, fits it to a square, appends it and opens
// or prolongs the batch. A failed load returns before any member changes.
int TCommonImageList::GetImageIndex(const QString& AImageResName)
{
    // The key keeps the size part, because names that differ in it can lead to different
    // resources. "SI_Edit" and "si_edit" therefore share an entry, while "si_edit" and
    // "si_edit_16_png" have one each.
    const QString key = AImageResName.trimmed().toLower();
    if (const auto found = FNameToIndexDict.constFind(key); found != FNameToIndexDict.cend())
        return found.value();
    QImage image;
    if (!LoadPngFromResource(image, AImageResName, FSize))
        return -1;
    // Each list holds its own copy, scaled to its size.
    if (image.width() != FSize || image.height() != FSize)
        image = image.scaled(FSize, FSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Keeping the aspect ratio can leave one side short. In a 16-pixel list a 32x16 picture is
    // scaled to 16x8 and drawn at (0, 4), which centres it.
    QImage square(FSize, FSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined content, so without this the uncovered edges would show garbage.
    square.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is converted to a pixmap below.
        QPainter painter(&square);
        painter.drawImage((FSize - image.width()) / 2, (FSize - image.height()) / 2, image);
    }
    FIsLocked = true;
    FImages.append(QPixmap::fromImage(square));
    // The index is the position just appended, so the first picture gets 0.
    const int index = int(FImages.size()) - 1;
    FNameToIndexDict.insert(key, index);
    // The batch closes 100 ms after the last addition.
    FEndUpdateTimer.start();
    return index;
}

QPixmap TCommonImageList::Pixmap(int AIndex) const
{
    // Accepts the -1 of a failed GetImageIndex and answers with a null pixmap, so callers need no
    // check of their own.
    return AIndex >= 0 && AIndex < FImages.size() ? FImages[AIndex] : QPixmap();
}

bool TCommonImageList::ReplaceImage(int AIndex, const QPixmap& APicture)
{
    // A null picture is refused as well, so a valid entry cannot be blanked this way.
    if (AIndex < 0 || AIndex >= FImages.size() || APicture.isNull())
        return false;
    // The name dictionary is untouched, so GetImageIndex goes on returning this index for the old
    // name and users of it see the new picture.
    FImages[AIndex] = APicture.size() == QSize(FSize, FSize)
        ? APicture
        : APicture.scaled(FSize, FSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A replacement is announced at once and neither opens nor closes a batch of additions.
    Q_EMIT Changed();
    return true;
}

QIcon TCommonImageList::Icon(int AIndex) const
{
    const QPixmap pixmap = Pixmap(AIndex);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

void TCommonImageList::EndUpdate()
{
    FEndUpdateTimer.stop();
    // Without an open batch there is nothing to announce.
    if (!FIsLocked)
        return;
    // Cleared before the signal, so that listeners find the list unlocked and a picture added by
    // one of them opens a new batch.
    FIsLocked = false;
    Q_EMIT Changed();
}

// ---------------------------------------------------------------------------

TSharedIcons::TSharedIcons(QObject* AOwner) : QObject(AOwner)
{
    setObjectName(QStringLiteral("SharedIcons"));
}

TSharedIcons::~TSharedIcons() = default;

// Makes a list only when its size is first asked for. The match is exact: 20 gives null, not the
// nearest list.
TCommonImageList* TSharedIcons::ListOfSize(int ASize)
{
    for (int i = 0; i < 5; ++i) {
        if (kSizes[i] != ASize)
            continue;
        // The list gets no QObject parent because the unique_ptr owns it; a parent would delete it
        // a second time.
        if (!FLists[i])
            FLists[i] = std::make_unique<TCommonImageList>(ASize, nullptr);
        return FLists[i].get();
    }
    return nullptr;
}

TCommonImageList* TSharedIcons::cil16()
{
    // This and the four getters below pass sizes that are in kSizes, so their result is not null.
    return ListOfSize(16);
}
TCommonImageList* TSharedIcons::cil24()
{
    return ListOfSize(24);
}
TCommonImageList* TSharedIcons::cil32()
{
    return ListOfSize(32);
}
TCommonImageList* TSharedIcons::cil48()
{
    return ListOfSize(48);
}
TCommonImageList* TSharedIcons::cil64()
{
    return ListOfSize(64);
}

TSharedIcons& SharedIcons()
{
    // Owned by the application object when there is one, as the windows
    // that hold its pictures are.
    static QPointer<TSharedIcons> instance;
    // The QPointer turns null when the application object deletes the set, and the next call then
    // makes a new, empty one. Indexes and list pointers from the old set must not be used with it.
    if (!instance)
        instance = new TSharedIcons(QCoreApplication::instance());
    return *instance;
}

void RegisterSharedIconLookup()
{
    // The lambda asks for the list each time it runs instead of keeping a pointer, which would
    // dangle once the set is destroyed. An unknown name gives -1.
    TSubCore::SetIconIndexLookup(
        [](const QString& AName) { return SharedIcons().cil16()->GetImageIndex(AName); });
}

QIcon ProgramIcon()
{
    QIcon icon;
    // Both files go into one icon, which lets Qt pick the better fit for the size being drawn.
    for (const char* name : {":/rcdata/manager_logo_png_32", ":/rcdata/manager_logo_png_128"})
        icon.addFile(QString::fromLatin1(name));
    return icon;
}

void InstallProgramIcon()
{
    QApplication::setWindowIcon(ProgramIcon());
}

}  // namespace tb
