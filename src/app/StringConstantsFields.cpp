// The shop tables and columns that have field captions, and the captions that
// do not follow the naming rule. Captions of all other columns are made from
// the column names (FieldCaptionFromColumn).
#include "app/StringConstantsData.h"

namespace tb {

// Each entry is one table: its name, a colon, then its columns parted by single spaces. Long
// entries are several literals that the compiler joins, so a literal that continues on the next
// line must end in a space: without it "city " and "postcode" in address would become the one word
// citypostcode. The comma ends an entry; dropping one would join two tables into one string and
// lower the count by one. Under the naming rule customer_id in address reads "Customer ID" and
// sort_order in option reads "Sort Order", so a new column needs an override below only when such
// a result does not suit.
const char* const kFieldCaptionTables[] = {
    "address: customer_id firstname lastname company company_id tax_id address_1 address_2 city "
    "postcode country_id zone_id address_id",
    "affiliate: affiliate_id firstname lastname email telephone fax password salt company website "
    "address_1 address_2 city postcode country_id zone_id code commission tax payment cheque "
    "paypal bank_name bank_branch_number bank_swift_code bank_account_name bank_account_number ip "
    "status approved date_added",
    "affiliate_transaction: affiliate_transaction_id affiliate_id order_id description amount "
    "date_added",
    "attribute: attribute_id attribute_group_id sort_order",
    "attribute_description: attribute_id language_id name attribute_description",
    "attribute_group: attribute_group_id sort_order",
    "attribute_group_description: attribute_group_id language_id name",
    "banner: banner_id name status",
    "banner_image: banner_image_id banner_id link image",
    "banner_image_description: banner_image_id language_id banner_id title",
    "category: category_id image parent_id top column sort_order status date_added date_modified "
    "df_products_count df_has_child",
    "category_description: category_id language_id name description meta_description meta_keyword "
    "category_name meta_title",
    "category_filter: category_id filter_id",
    "category_path: category_id path_id level",
    "category_to_layout: category_id store_id layout_id",
    "category_to_store: category_id store_id",
    "country: country_id name iso_code_2 iso_code_3 address_format postcode_required status",
    "coupon: coupon_id name code type discount logged shipping total date_start date_end "
    "uses_total uses_customer status date_added",
    "coupon_category: coupon_id category_id",
    "coupon_history: coupon_history_id coupon_id order_id customer_id amount date_added",
    "coupon_product: coupon_product_id coupon_id product_id",
    "currency: currency_id title code symbol_left symbol_right decimal_place value status "
    "date_modified",
    "custom_field: custom_field_id type value required location position sort_order",
    "custom_field_description: custom_field_id language_id name",
    "custom_field_to_customer_group: custom_field_id customer_group_id",
    "custom_field_value: custom_field_value_id custom_field_id sort_order",
    "custom_field_value_description: custom_field_value_id language_id custom_field_id name",
    "customer: customer_id store_id firstname lastname email telephone fax password salt cart "
    "wishlist newsletter address_id customer_group_id ip status approved token date_added "
    "custom_field safe",
    "customer_ban_ip: customer_ban_ip_id ip",
    "customer_field: customer_id custom_field_id custom_field_value_id name value sort_order",
    "customer_group: customer_group_id approval company_id_display company_id_required "
    "tax_id_display tax_id_required sort_order is_default",
    "customer_group_description: customer_group_id language_id name description",
    "customer_history: customer_history_id customer_id comment date_added",
    "customer_ip: customer_ip_id customer_id ip date_added",
    "customer_online: ip customer_id url referer date_added",
    "customer_reward: customer_reward_id customer_id order_id description points date_added",
    "customer_transaction: customer_transaction_id customer_id order_id description amount "
    "date_added",
    "download: download_id filename mask remaining date_added",
    "download_description: download_id language_id name",
    "extension: extension_id type code",
    "filter: filter_id filter_group_id sort_order df_id df_parent df_type df_name df_sort_order "
    "df_key",
    "filter_description: filter_id language_id filter_group_id name",
    "filter_group: filter_group_id sort_order",
    "filter_group_description: filter_group_id language_id name name_df",
    "geo_zone: geo_zone_id name description date_modified date_added",
    "information: information_id bottom sort_order status",
    "information_description: information_id language_id title description meta_title "
    "meta_description meta_keyword",
    "information_to_layout: information_id store_id layout_id",
    "information_to_store: information_id store_id",
    "language: language_id name code locale image directory filename sort_order status",
    "layout: layout_id name",
    "layout_route: layout_route_id layout_id store_id route",
    "length_class: length_class_id value",
    "length_class_description: length_class_id language_id length_title unit",
    "manufacturer: manufacturer_id name image sort_order",
    "manufacturer_to_store: manufacturer_id store_id",
    "option: option_id type sort_order options_sort_orders option_types",
    "option_description: option_id language_id name options_names",
    "option_value: option_value_id option_id image sort_order option_value_sort_order "
    "option_value_image",
    "option_value_description: option_value_id language_id option_id name options_values_names",
    "order: order_id invoice_no invoice_prefix store_id store_name store_url customer_id "
    "customer_group_id firstname lastname email telephone fax payment_firstname payment_lastname "
    "payment_company payment_company_id payment_tax_id payment_address_1 payment_address_2 "
    "payment_city payment_postcode payment_country payment_country_id payment_zone payment_zone_id "
    "payment_address_format payment_method payment_code shipping_firstname shipping_lastname "
    "shipping_company shipping_address_1 shipping_address_2 shipping_city shipping_postcode "
    "shipping_country shipping_country_id shipping_zone shipping_zone_id shipping_address_format "
    "shipping_method shipping_code comment total order_status_id affiliate_id commission "
    "language_id currency_id currency_code currency_value ip forwarded_ip user_agent "
    "accept_language date_added date_modified",
    "order_download: order_download_id order_id order_product_id name filename mask remaining",
    "order_field: order_id custom_field_id custom_field_value_id name value sort_order",
    "order_fraud: order_id customer_id country_match country_code high_risk_country distance "
    "ip_region ip_city ip_latitude ip_longitude ip_isp ip_org ip_asnum ip_user_type "
    "ip_country_confidence ip_region_confidence ip_city_confidence ip_postal_confidence "
    "ip_postal_code ip_accuracy_radius ip_net_speed_cell ip_metro_code ip_area_code ip_time_zone "
    "ip_region_name ip_domain ip_country_name ip_continent_code ip_corporate_proxy anonymous_proxy "
    "proxy_score is_trans_proxy free_mail carder_email high_risk_username high_risk_password "
    "bin_match bin_country bin_name_match bin_name bin_phone_match bin_phone "
    "customer_phone_in_billing_location ship_forward city_postal_match ship_city_postal_match "
    "score explanation risk_score queries_remaining maxmind_id error date_added",
    "order_history: order_history_id order_id order_status_id notify comment date_added",
    "order_option: order_option_id order_id order_product_id product_option_id "
    "product_option_value_id name value type",
    "order_product: order_product_id order_id product_id name model quantity price total tax "
    "reward",
    "order_recurring: order_recurring_id order_id created status product_id product_name "
    "product_quantity profile_id profile_name profile_description recurring_frequency "
    "recurring_cycle recurring_duration recurring_price trial trial_frequency trial_cycle "
    "trial_duration trial_price profile_reference",
    "order_recurring_transaction: order_recurring_transaction_id order_recurring_id created amount "
    "type",
    "order_status: order_status_id language_id name",
    "order_total: order_total_id order_id code title text value sort_order",
    "order_voucher: order_voucher_id order_id voucher_id description code from_name from_email "
    "to_name to_email voucher_theme_id message amount",
    "product: product_id model sku upc ean jan isbn mpn location quantity stock_status_id image "
    "manufacturer_id shipping price points tax_class_id date_available weight weight_class_id "
    "length width height length_class_id subtract minimum sort_order status date_added "
    "date_modified viewed have_specials df_special_price df_special_price_def",
    "product_attribute: product_id attribute_id language_id text attribute_text",
    "product_description: product_id language_id name description meta_description meta_keyword "
    "tag meta_title",
    "product_discount: product_discount_id product_id customer_group_id quantity priority price "
    "date_start date_end",
    "product_filter: product_id filter_id",
    "product_image: product_image_id product_id image sort_order",
    "product_option: product_option_id product_id option_id option_value required options_required",
    "product_option_value: product_option_value_id product_option_id product_id option_id "
    "option_value_id quantity subtract price price_prefix points points_prefix weight "
    "weight_prefix options_values_points price_values option_value_quantity option_value_subtract "
    "option_value_weight",
    "product_profile: product_id profile_id customer_group_id",
    "product_recurring: product_id store_id",
    "product_related: product_id related_id",
    "product_reward: product_reward_id product_id customer_group_id points",
    "product_special: product_special_id product_id customer_group_id priority price date_start "
    "date_end special_price",
    "product_to_category: product_id category_id",
    "product_to_download: product_id download_id",
    "product_to_layout: product_id store_id layout_id",
    "product_to_store: product_id store_id",
    "profile: profile_id sort_order status price frequency duration cycle trial_status trial_price "
    "trial_frequency trial_duration trial_cycle",
    "profile_description: profile_id language_id name",
    "return: return_id order_id product_id customer_id firstname lastname email telephone product "
    "model quantity opened return_reason_id return_action_id return_status_id comment date_ordered "
    "date_added date_modified",
    "return_action: return_action_id language_id name",
    "return_history: return_history_id return_id return_status_id notify comment date_added",
    "return_reason: return_reason_id language_id name",
    "return_status: return_status_id language_id name",
    "review: review_id product_id customer_id author text rating status date_added date_modified",
    "setting: setting_id store_id group key value serialized",
    "stock_status: stock_status_id language_id name",
    "store: store_id name url ssl store_name",
    "tax_class: tax_class_id title description date_added date_modified tax_title",
    "tax_rate: tax_rate_id geo_zone_id name rate type date_added date_modified",
    "tax_rate_to_customer_group: tax_rate_id customer_group_id",
    "tax_rule: tax_rule_id tax_class_id tax_rate_id based priority",
    "url_alias: url_alias_id query keyword",
    "user: user_id user_group_id username password salt firstname lastname email code ip status "
    "date_added",
    "user_group: user_group_id name permission",
    "voucher: voucher_id order_id code from_name from_email to_name to_email voucher_theme_id "
    "message amount status date_added",
    "voucher_history: voucher_history_id voucher_id order_id amount date_added",
    "voucher_theme: voucher_theme_id image",
    "voucher_theme_description: voucher_theme_id language_id name",
    "weight_class: weight_class_id value weight_title",
    "weight_class_description: weight_class_id language_id title unit",
    "zone: zone_id country_id name code status",
    "zone_to_geo_zone: zone_to_geo_zone_id country_id zone_id geo_zone_id date_added date_modified",
    "attribute_group_name: attribute_group_name",
    "customer_wishlist: customer_id product_id date_added",
    "customer_activity: activity_id customer_id key data ip date_added",
    "order_custom_field: order_custom_field_id order_id custom_field_id custom_field_value_id name "
    "value type location",
    "seo_url: seo_url_id store_id language_id query keyword",
};
// The count is the size of the whole array divided by the size of one pointer, so it follows when
// tables are added or removed, and the comma after the last entry adds nothing. It has to be
// worked out here, after the array: the header declares the array without a bound, and sizeof
// cannot be applied to it from there. Both the array and the count are const, which in C++ would
// keep them private to this source file; the extern declarations in the included header are what
// let other sources link to them.
const int kFieldCaptionTableCount =
    int(sizeof(kFieldCaptionTables) / sizeof(kFieldCaptionTables[0]));

// Keys of the form cv|table|column name a table and a column from the list above, spelled exactly
// as there; renaming a column there means renaming its key here. An entry replaces what the rule
// would give: zone_id in address would read "Zone ID" and is "Region/State" instead, and
// df_sort_order in filter would read "Df Sort Order" and is "Sort Order". The override holds for
// that one table only, so zone_id in geo-zone tables keeps the rule's caption. Keys of other
// shapes, such as cv|country, DF_Address or cvImages, match no table and column pair and have
// their caption only from here.
const TNamedText kFieldCaptionOverrides[] = {
    {"cv|address|zone_id", "Region/State"},
    {"cv|attribute|attribute_group_id", "Attribute Group"},
    {"cv|category|column", "Columns"},
    {"cv|category_description|meta_description", "Meta Tag Description"},
    {"cv|category_description|meta_keyword", "Meta Tag Keyword"},
    {"cv|customer|customer_group_id", "Customer Group"},
    {"cv|layout_route|layout_id", "Layout Override"},
    {"cv|length_class_description|length_title", "Length Class"},
    {"cv|option_value|option_id", "Option"},
    {"cv|option_value_description|option_id", "Option"},
    {"cv|order|store_id", "Store"},
    {"cv|order|customer_id", "Customer"},
    {"cv|order|customer_group_id", "Customer Group"},
    {"cv|order|payment_country_id", "Payment Country"},
    {"cv|order|payment_zone_id", "Payment Zone"},
    {"cv|order|shipping_country_id", "Shipping Country"},
    {"cv|order|shipping_zone_id", "Shipping Zone"},
    {"cv|order|order_status_id", "Order Status"},
    {"cv|product|stock_status_id", "Stock Status"},
    {"cv|product|manufacturer_id", "Manufacturer"},
    {"cv|product|tax_class_id", "Tax Class"},
    {"cv|product|weight_class_id", "Weight Class"},
    {"cv|product|length_class_id", "Length Class"},
    {"cv|product_attribute|attribute_id", "Attribute"},
    {"cv|product_description|meta_description", "Meta Tag Description"},
    {"cv|product_description|meta_keyword", "Meta Tag Keyword"},
    {"cv|product_description|tag", "Product Tags"},
    {"cv|store|name", "Store Name"},
    {"cv|store|url", "Store Url"},
    {"cv|store|ssl", "Store SSL"},
    {"cv|url_alias|keyword", "SEO Keyword"},
    {"cv|category|df_products_count", "Products"},
    {"cv|tax_class|tax_title", "Tax Class"},
    {"cv|weight_class|weight_title", "Weight Class"},
    {"cv|attribute_group_name|attribute_group_name", "Attributes groups"},
    {"cv|attribute_description|attribute_description", "Attributes names"},
    {"cv|product_attribute|attribute_text", "Attributes text"},
    {"cv|product_description|meta_title", "Meta Tag Title"},
    {"cv|option_description|options_names", "Options names"},
    {"cv|product_option|options_required", "Options required"},
    {"cv|option|options_sort_orders", "Options sort orders"},
    {"cv|option|option_types", "Options types"},
    {"cv|option_value_description|options_values_names", "Option values names"},
    {"cv|product_option_value|options_values_points", "Options values points"},
    {"cv|product_option_value|price_values", "Options values prices"},
    {"cv|product_option_value|option_value_quantity", "Options values quantities"},
    {"cv|option_value|option_value_sort_order", "Options values sort orders"},
    {"cv|product_option_value|option_value_subtract", "Options values subtract"},
    {"cv|product_option_value|option_value_weight", "Options values weight"},
    {"cv|option_value|option_value_image", "Options values images"},
    {"cv|product_special|special_price", "Product special price"},
    {"cv|category_description|meta_title", "Meta Tag Title"},
    {"cv|customer_activity|ip", "IP"},
    {"cv|seo_url|seo_url_id", "ID"},
    {"cv|product|have_specials", "Special"},
    {"cv|product|df_special_price", "Special Price"},
    {"cv|product|df_special_price_def", "Special Price (Default)"},
    {"cv|filter|df_id", "Id"},
    {"cv|filter|df_parent", "Parent"},
    {"cv|filter|df_type", "Type"},
    {"cv|filter|df_name", "Name"},
    {"cv|filter|df_sort_order", "Sort Order"},
    {"cv|filter|df_key", "Key"},
    {"cv|category|df_has_child", "Has Child"},
    {"cv|filter_group_description|name_df", "Name"},
    {"cv|country", "Country"},
    {"cv|DF_assigned", "Assigned"},
    {"cv|df_thumbimagepreview", "Image"},
    {"DF_Address", "Is Default"},
    {"DF_PaymentAddressId", "Payment Address"},
    {"DF_ShippingAddressId", "Shipping Address"},
    {"cvImages", "Images"},
    {"cv|DFProductImages", "Images"},
    {"cv|DF_extra_images_sort_orders", "Extra images sort order"},
};
// Here one element is a TNamedText, a pair of pointers, not a single pointer: with 8-byte pointers
// an entry takes 16 bytes, so three entries would give 48 / 16 = 3. Dividing by the element itself
// keeps the count right if the struct gains a field. The cast turns the unsigned size into the int
// that the header declares. The value is a compile-time constant and the entries are only pointers
// to literals, so table and count can be read even while other globals are still being set up.
const int kFieldCaptionOverrideCount =
    int(sizeof(kFieldCaptionOverrides) / sizeof(kFieldCaptionOverrides[0]));

}  // namespace tb
