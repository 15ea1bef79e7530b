-- The sample shop of Tillbay: "Harbour Lane Pottery", a small ceramics
-- studio with a handful of products, customers and orders. Written for this
-- program; the table definitions come from the OpenCart 3.0 install script.
-- Run with an empty sql_mode (columns not named take their implicit defaults).

INSERT INTO oc_language (language_id, name, code, locale, image, directory, sort_order, status) VALUES
  (1, 'English', 'en-gb', 'en-US,en_US.UTF-8,en_US,en-gb,english', 'gb.png', 'english', 1, 1);

INSERT INTO oc_setting (store_id, code, `key`, value, serialized) VALUES
  (0, 'config', 'config_name', 'Harbour Lane Pottery', 0),
  (0, 'config', 'config_owner', 'Harbour Lane Pottery Studio', 0),
  (0, 'config', 'config_address', '4 Harbour Lane, Saltby', 0),
  (0, 'config', 'config_email', 'studio@harbourlane.example', 0),
  (0, 'config', 'config_telephone', '01632 960 415', 0),
  (0, 'config', 'config_meta_title', 'Harbour Lane Pottery', 0),
  (0, 'config', 'config_language', 'en-gb', 0),
  (0, 'config', 'config_admin_language', 'en-gb', 0),
  (0, 'config', 'config_currency', 'GBP', 0),
  (0, 'config', 'config_country_id', '222', 0),
  (0, 'config', 'config_zone_id', '3563', 0),
  (0, 'config', 'config_customer_group_id', '1', 0),
  (0, 'config', 'config_order_status_id', '1', 0),
  (0, 'config', 'config_complete_status', '["5"]', 1),
  (0, 'config', 'config_processing_status', '["2","3"]', 1),
  (0, 'config', 'config_stock_status_id', '7', 0),
  (0, 'config', 'config_length_class_id', '1', 0),
  (0, 'config', 'config_weight_class_id', '1', 0),
  (0, 'config', 'config_tax', '1', 0),
  (0, 'config', 'config_product_count', '1', 0);

INSERT INTO oc_store (store_id, name, url, `ssl`) VALUES (0, 'Harbour Lane Pottery', 'http://shop.example/', '');

INSERT INTO oc_currency (currency_id, title, code, symbol_left, symbol_right, decimal_place, value, status, date_modified) VALUES
  (1, 'Pound Sterling', 'GBP', '£', '', '2', 1.00000000, 1, '2026-01-05 09:00:00'),
  (2, 'Euro', 'EUR', '', '€', '2', 1.16000000, 1, '2026-01-05 09:00:00');

INSERT INTO oc_country (country_id, name, iso_code_2, iso_code_3, address_format, postcode_required, status) VALUES
  (222, 'United Kingdom', 'GB', 'GBR', '', 1, 1),
  (81, 'Germany', 'DE', 'DEU', '', 1, 1),
  (150, 'Netherlands', 'NL', 'NLD', '', 1, 1);

INSERT INTO oc_zone (zone_id, country_id, name, code, status) VALUES
  (3563, 222, 'North Yorkshire', 'NYK', 1),
  (3513, 222, 'Cornwall', 'CON', 1),
  (1256, 81, 'Hamburg', 'HAM', 1),
  (2336, 150, 'Noord-Holland', 'NH', 1);

INSERT INTO oc_geo_zone (geo_zone_id, name, description, date_added, date_modified) VALUES
  (3, 'UK VAT Zone', 'Mainland United Kingdom', '2026-01-05 09:00:00', '2026-01-05 09:00:00');
INSERT INTO oc_zone_to_geo_zone (zone_to_geo_zone_id, country_id, zone_id, geo_zone_id, date_added, date_modified) VALUES
  (1, 222, 0, 3, '2026-01-05 09:00:00', '2026-01-05 09:00:00');

INSERT INTO oc_tax_class (tax_class_id, title, description, date_added, date_modified) VALUES
  (9, 'Taxable Goods', 'Pottery and glazes', '2026-01-05 09:00:00', '2026-01-05 09:00:00');
INSERT INTO oc_tax_rate (tax_rate_id, geo_zone_id, name, rate, type, date_added, date_modified) VALUES
  (86, 3, 'VAT (20%)', 20.0000, 'P', '2026-01-05 09:00:00', '2026-01-05 09:00:00');
INSERT INTO oc_tax_rate_to_customer_group (tax_rate_id, customer_group_id) VALUES (86, 1);
INSERT INTO oc_tax_rule (tax_rule_id, tax_class_id, tax_rate_id, based, priority) VALUES (1, 9, 86, 'shipping', 1);

INSERT INTO oc_customer_group (customer_group_id, approval, sort_order) VALUES (1, 0, 1), (2, 1, 2);
INSERT INTO oc_customer_group_description (customer_group_id, language_id, name, description) VALUES
  (1, 1, 'Default', ''),
  (2, 1, 'Trade', 'Galleries and cafés buying for resale');

INSERT INTO oc_order_status (order_status_id, language_id, name) VALUES
  (1, 1, 'Pending'), (2, 1, 'Processing'), (3, 1, 'Shipped'), (5, 1, 'Complete'), (7, 1, 'Canceled');
INSERT INTO oc_stock_status (stock_status_id, language_id, name) VALUES
  (5, 1, 'Out Of Stock'), (6, 1, 'Fired to order'), (7, 1, 'In Stock');

INSERT INTO oc_length_class (length_class_id, value) VALUES (1, 1.00000000), (2, 10.00000000);
INSERT INTO oc_length_class_description (length_class_id, language_id, title, unit) VALUES
  (1, 1, 'Centimetre', 'cm'), (2, 1, 'Millimetre', 'mm');
INSERT INTO oc_weight_class (weight_class_id, value) VALUES (1, 1.00000000), (2, 1000.00000000);
INSERT INTO oc_weight_class_description (weight_class_id, language_id, title, unit) VALUES
  (1, 1, 'Kilogram', 'kg'), (2, 1, 'Gram', 'g');

INSERT INTO oc_layout (layout_id, name) VALUES (1, 'Home'), (2, 'Product'), (3, 'Category');

INSERT INTO oc_manufacturer (manufacturer_id, name, image, sort_order) VALUES
  (1, 'Harbour Lane Studio', '', 1),
  (2, 'Moorside Kilns', '', 2),
  (3, 'Tidewater Glazes', '', 3);
INSERT INTO oc_manufacturer_to_store (manufacturer_id, store_id) VALUES (1, 0), (2, 0), (3, 0);

INSERT INTO oc_category (category_id, image, parent_id, top, `column`, sort_order, status, date_added, date_modified) VALUES
  (1, '', 0, 1, 1, 1, 1, '2026-01-06 10:00:00', '2026-01-06 10:00:00'),
  (2, '', 0, 1, 1, 2, 1, '2026-01-06 10:00:00', '2026-01-06 10:00:00'),
  (3, '', 1, 0, 1, 1, 1, '2026-01-06 10:00:00', '2026-01-06 10:00:00'),
  (4, '', 1, 0, 1, 2, 1, '2026-01-06 10:00:00', '2026-01-06 10:00:00'),
  (5, '', 0, 1, 1, 3, 1, '2026-01-06 10:00:00', '2026-01-06 10:00:00');
INSERT INTO oc_category_description (category_id, language_id, name, description, meta_title, meta_description, meta_keyword) VALUES
  (1, 1, 'Tableware', '<p>Plates, bowls and mugs thrown on the wheel.</p>', 'Tableware', '', ''),
  (2, 1, 'Vases &amp; Planters', '<p>Tall and small forms for flowers and herbs.</p>', 'Vases and planters', '', ''),
  (3, 1, 'Mugs', '<p>Everyday mugs in four glazes.</p>', 'Mugs', '', ''),
  (4, 1, 'Bowls', '<p>Breakfast and serving bowls.</p>', 'Bowls', '', ''),
  (5, 1, 'Workshop Supplies', '<p>Clay, glazes and tools from the studio.</p>', 'Workshop supplies', '', '');
INSERT INTO oc_category_to_store (category_id, store_id) VALUES (1, 0), (2, 0), (3, 0), (4, 0), (5, 0);
INSERT INTO oc_category_path (category_id, path_id, level) VALUES
  (1, 1, 0), (2, 2, 0), (3, 1, 0), (3, 3, 1), (4, 1, 0), (4, 4, 1), (5, 5, 0);
INSERT INTO oc_category_to_layout (category_id, store_id, layout_id) VALUES (1, 0, 0), (2, 0, 0), (3, 0, 0), (4, 0, 0), (5, 0, 0);

INSERT INTO oc_product (product_id, model, sku, location, quantity, stock_status_id, image, manufacturer_id, shipping, price, points, tax_class_id, date_available, weight, weight_class_id, length, width, height, length_class_id, subtract, minimum, sort_order, status, viewed, date_added, date_modified) VALUES
  (1, 'HL-MUG-SEA', 'HLM001', 'Shelf A', 24, 7, '', 1, 1, 18.0000, 0, 9, '2026-01-10', 0.40, 1, 9.00, 9.00, 10.00, 1, 1, 1, 1, 1, 0, '2026-01-10 11:00:00', '2026-01-10 11:00:00'),
  (2, 'HL-MUG-ASH', 'HLM002', 'Shelf A', 17, 7, '', 1, 1, 18.0000, 0, 9, '2026-01-10', 0.40, 1, 9.00, 9.00, 10.00, 1, 1, 1, 2, 1, 0, '2026-01-10 11:00:00', '2026-01-10 11:00:00'),
  (3, 'HL-BWL-BRK', 'HLB001', 'Shelf B', 30, 7, '', 1, 1, 22.5000, 0, 9, '2026-01-11', 0.55, 1, 15.00, 15.00, 7.00, 1, 1, 1, 1, 1, 0, '2026-01-11 11:00:00', '2026-01-11 11:00:00'),
  (4, 'HL-BWL-SRV', 'HLB002', 'Shelf B', 6, 6, '', 1, 1, 64.0000, 0, 9, '2026-01-11', 1.80, 1, 30.00, 30.00, 11.00, 1, 1, 1, 2, 1, 0, '2026-01-11 11:00:00', '2026-01-11 11:00:00'),
  (5, 'HL-PLT-DIN', 'HLP001', 'Shelf C', 40, 7, '', 1, 1, 26.0000, 0, 9, '2026-01-12', 0.75, 1, 27.00, 27.00, 3.00, 1, 1, 2, 3, 1, 0, '2026-01-12 11:00:00', '2026-01-12 11:00:00'),
  (6, 'MK-VAS-TAL', 'MKV001', 'Gallery', 3, 6, '', 2, 1, 145.0000, 0, 9, '2026-01-12', 2.60, 1, 14.00, 14.00, 42.00, 1, 1, 1, 1, 1, 0, '2026-01-12 11:00:00', '2026-01-12 11:00:00'),
  (7, 'MK-PLN-HRB', 'MKP001', 'Gallery', 12, 7, '', 2, 1, 34.0000, 0, 9, '2026-01-13', 1.10, 1, 16.00, 16.00, 14.00, 1, 1, 1, 2, 1, 0, '2026-01-13 11:00:00', '2026-01-13 11:00:00'),
  (8, 'TG-GLZ-CEL', 'TGG001', 'Store room', 50, 7, '', 3, 1, 12.9500, 0, 9, '2026-01-14', 0.50, 1, 8.00, 8.00, 12.00, 1, 1, 1, 1, 1, 0, '2026-01-14 11:00:00', '2026-01-14 11:00:00'),
  (9, 'TG-CLY-STN', 'TGC001', 'Store room', 0, 5, '', 3, 1, 21.0000, 0, 9, '2026-01-14', 12.50, 1, 30.00, 20.00, 15.00, 1, 1, 1, 2, 1, 0, '2026-01-14 11:00:00', '2026-01-14 11:00:00'),
  (10, 'HL-TLS-KIT', 'HLT001', 'Store room', 15, 7, '', 1, 1, 29.5000, 0, 9, '2026-01-15', 0.35, 1, 25.00, 10.00, 4.00, 1, 1, 1, 3, 1, 0, '2026-01-15 11:00:00', '2026-01-15 11:00:00');
INSERT INTO oc_product_description (product_id, language_id, name, description, tag, meta_title, meta_description, meta_keyword) VALUES
  (1, 1, 'Sea Glaze Mug', '<p>A 350 ml mug in a deep sea-green glaze that pools blue at the rim.</p>', 'mug,green', 'Sea Glaze Mug', 'Hand-thrown stoneware mug', ''),
  (2, 1, 'Ash Glaze Mug', '<p>A 350 ml mug with a speckled ash glaze over iron-rich clay.</p>', 'mug,grey', 'Ash Glaze Mug', '', ''),
  (3, 1, 'Breakfast Bowl', '<p>A 15 cm bowl for porridge, soup or cereal; dishwasher safe.</p>', 'bowl', 'Breakfast Bowl', '', ''),
  (4, 1, 'Large Serving Bowl', '<p>A 30 cm bowl, each one thrown and trimmed by hand.</p>', 'bowl,serving', 'Large Serving Bowl', '', ''),
  (5, 1, 'Dinner Plate', '<p>A 27 cm plate with a satin white glaze and a raw clay edge.</p>', 'plate', 'Dinner Plate', '', ''),
  (6, 1, 'Tall Moorland Vase', '<p>A 42 cm vase, wood-fired at the Moorside kilns; no two alike.</p>', 'vase', 'Tall Moorland Vase', '', ''),
  (7, 1, 'Herb Planter', '<p>A planter with a drainage saucer for a kitchen windowsill.</p>', 'planter,herbs', 'Herb Planter', '', ''),
  (8, 1, 'Celadon Glaze, 500 g', '<p>Dry glaze powder for stoneware, cone 6.</p>', 'glaze', 'Celadon Glaze', '', ''),
  (9, 1, 'Stoneware Clay, 12.5 kg', '<p>A smooth buff stoneware body for throwing.</p>', 'clay', 'Stoneware Clay', '', ''),
  (10, 1, 'Potter''s Tool Kit', '<p>Eight tools: wire, sponge, needle, ribs and loops.</p>', 'tools', 'Potter''s Tool Kit', '', '');
INSERT INTO oc_product_to_category (product_id, category_id) VALUES
  (1, 1), (1, 3), (2, 1), (2, 3), (3, 1), (3, 4), (4, 1), (4, 4), (5, 1), (6, 2), (7, 2), (8, 5), (9, 5), (10, 5);
INSERT INTO oc_product_to_store (product_id, store_id) VALUES
  (1, 0), (2, 0), (3, 0), (4, 0), (5, 0), (6, 0), (7, 0), (8, 0), (9, 0), (10, 0);
INSERT INTO oc_product_to_layout (product_id, store_id, layout_id) VALUES
  (1, 0, 0), (2, 0, 0), (3, 0, 0), (4, 0, 0), (5, 0, 0), (6, 0, 0), (7, 0, 0), (8, 0, 0), (9, 0, 0), (10, 0, 0);
INSERT INTO oc_product_special (product_special_id, product_id, customer_group_id, priority, price, date_start, date_end) VALUES
  (1, 5, 1, 1, 22.0000, '2026-01-01', '2026-12-31');
INSERT INTO oc_product_discount (product_discount_id, product_id, customer_group_id, quantity, priority, price, date_start, date_end) VALUES
  (1, 1, 2, 12, 1, 14.0000, '2026-01-01', '2026-12-31');

INSERT INTO oc_customer (customer_id, customer_group_id, store_id, language_id, firstname, lastname, email, telephone, password, salt, newsletter, address_id, status, date_added) VALUES
  (1, 1, 0, 1, 'Maren', 'Holt', 'maren.holt@example.net', '01632 960 101', '', '', 1, 1, 1, '2026-02-01 09:15:00'),
  (2, 1, 0, 1, 'Tobias', 'Lindqvist', 'tobias@example.org', '+49 40 555 0142', '', '', 0, 2, 1, '2026-02-03 14:20:00'),
  (3, 2, 0, 1, 'Priya', 'Ramaswamy', 'orders@kettleandkiln.example', '01632 960 377', '', '', 0, 3, 1, '2026-02-07 11:05:00'),
  (4, 1, 0, 1, 'Joost', 'van Dael', 'joost.vandael@example.com', '+31 20 555 0199', '', '', 1, 4, 1, '2026-02-10 18:40:00');
INSERT INTO oc_address (address_id, customer_id, firstname, lastname, company, address_1, address_2, city, postcode, country_id, zone_id, custom_field) VALUES
  (1, 1, 'Maren', 'Holt', '', '12 Chapel Row', '', 'Whitby', 'YO21 3AB', 222, 3563, ''),
  (2, 2, 'Tobias', 'Lindqvist', '', 'Elbchaussee 88', '', 'Hamburg', '22763', 81, 1256, ''),
  (3, 3, 'Priya', 'Ramaswamy', 'Kettle & Kiln Café', '3 Market Square', '', 'Truro', 'TR1 2QQ', 222, 3513, ''),
  (4, 4, 'Joost', 'van Dael', '', 'Prinsengracht 501', '', 'Amsterdam', '1016 HR', 150, 2336, '');

INSERT INTO oc_order (order_id, invoice_no, invoice_prefix, store_id, store_name, store_url, customer_id, customer_group_id, firstname, lastname, email, telephone, payment_firstname, payment_lastname, payment_address_1, payment_city, payment_postcode, payment_country, payment_country_id, payment_zone, payment_zone_id, payment_method, payment_code, shipping_firstname, shipping_lastname, shipping_address_1, shipping_city, shipping_postcode, shipping_country, shipping_country_id, shipping_zone, shipping_zone_id, shipping_method, shipping_code, total, order_status_id, language_id, currency_id, currency_code, currency_value, date_added, date_modified) VALUES
  (1, 1, 'INV-2026-', 0, 'Harbour Lane Pottery', 'http://shop.example/', 1, 1, 'Maren', 'Holt', 'maren.holt@example.net', '01632 960 101', 'Maren', 'Holt', '12 Chapel Row', 'Whitby', 'YO21 3AB', 'United Kingdom', 222, 'North Yorkshire', 3563, 'Bank Transfer', 'bank_transfer', 'Maren', 'Holt', '12 Chapel Row', 'Whitby', 'YO21 3AB', 'United Kingdom', 222, 'North Yorkshire', 3563, 'Flat Shipping Rate', 'flat.flat', 45.0000, 5, 1, 1, 'GBP', 1.00000000, '2026-02-12 10:30:00', '2026-02-15 16:00:00'),
  (2, 0, 'INV-2026-', 0, 'Harbour Lane Pottery', 'http://shop.example/', 3, 2, 'Priya', 'Ramaswamy', 'orders@kettleandkiln.example', '01632 960 377', 'Priya', 'Ramaswamy', '3 Market Square', 'Truro', 'TR1 2QQ', 'United Kingdom', 222, 'Cornwall', 3513, 'Bank Transfer', 'bank_transfer', 'Priya', 'Ramaswamy', '3 Market Square', 'Truro', 'TR1 2QQ', 'United Kingdom', 222, 'Cornwall', 3513, 'Flat Shipping Rate', 'flat.flat', 349.0000, 2, 1, 1, 'GBP', 1.00000000, '2026-02-20 09:05:00', '2026-02-20 09:05:00'),
  (3, 0, 'INV-2026-', 0, 'Harbour Lane Pottery', 'http://shop.example/', 4, 1, 'Joost', 'van Dael', 'joost.vandael@example.com', '+31 20 555 0199', 'Joost', 'van Dael', 'Prinsengracht 501', 'Amsterdam', '1016 HR', 'Netherlands', 150, 'Noord-Holland', 2336, 'Cash On Delivery', 'cod', 'Joost', 'van Dael', 'Prinsengracht 501', 'Amsterdam', '1016 HR', 'Netherlands', 150, 'Noord-Holland', 2336, 'Flat Shipping Rate', 'flat.flat', 179.8400, 1, 1, 2, 'EUR', 1.16000000, '2026-03-02 20:45:00', '2026-03-02 20:45:00');
INSERT INTO oc_order_product (order_product_id, order_id, product_id, name, model, quantity, price, total, tax, reward) VALUES
  (1, 1, 1, 'Sea Glaze Mug', 'HL-MUG-SEA', 2, 18.0000, 36.0000, 3.6000, 0),
  (2, 2, 1, 'Sea Glaze Mug', 'HL-MUG-SEA', 12, 14.0000, 168.0000, 0.0000, 0),
  (3, 2, 3, 'Breakfast Bowl', 'HL-BWL-BRK', 8, 22.5000, 180.0000, 0.0000, 0),
  (4, 3, 6, 'Tall Moorland Vase', 'MK-VAS-TAL', 1, 145.0000, 145.0000, 0.0000, 0),
  (5, 3, 10, 'Potter''s Tool Kit', 'HL-TLS-KIT', 1, 29.5000, 29.5000, 0.0000, 0);
INSERT INTO oc_order_total (order_total_id, order_id, code, title, value, sort_order) VALUES
  (1, 1, 'sub_total', 'Sub-Total', 36.0000, 1), (2, 1, 'shipping', 'Flat Shipping Rate', 5.4000, 3),
  (3, 1, 'tax', 'VAT (20%)', 3.6000, 5), (4, 1, 'total', 'Total', 45.0000, 9),
  (5, 2, 'sub_total', 'Sub-Total', 348.0000, 1), (6, 2, 'shipping', 'Flat Shipping Rate', 1.0000, 3),
  (7, 2, 'total', 'Total', 349.0000, 9),
  (8, 3, 'sub_total', 'Sub-Total', 174.5000, 1), (9, 3, 'shipping', 'Flat Shipping Rate', 5.3400, 3),
  (10, 3, 'total', 'Total', 179.8400, 9);
INSERT INTO oc_order_history (order_history_id, order_id, order_status_id, notify, comment, date_added) VALUES
  (1, 1, 1, 0, '', '2026-02-12 10:30:00'),
  (2, 1, 3, 1, 'Packed in straw, sent with Royal Mail.', '2026-02-13 12:00:00'),
  (3, 1, 5, 0, '', '2026-02-15 16:00:00'),
  (4, 2, 1, 0, '', '2026-02-20 09:05:00'),
  (5, 2, 2, 1, 'Firing the second batch of bowls this week.', '2026-02-21 08:30:00'),
  (6, 3, 1, 0, 'Please ring the bell twice.', '2026-03-02 20:45:00');

INSERT INTO oc_user_group (user_group_id, name, permission) VALUES (1, 'Administrator', '{}');
INSERT INTO oc_user (user_id, user_group_id, username, password, salt, firstname, lastname, email, image, code, ip, status, date_added) VALUES
  (1, 1, 'studio', '', '', 'Studio', 'Owner', 'studio@harbourlane.example', '', '', '', 1, '2026-01-05 09:00:00');
