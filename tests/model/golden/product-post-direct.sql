SELECT MAX(`product_discount_id`) FROM `oc_product_discount`
-- ----
SELECT MAX(`product_option_id`) FROM `oc_product_option`
-- ----
SELECT MAX(`product_option_value_id`) FROM `oc_product_option_value`
-- ----
SELECT MAX(`product_special_id`) FROM `oc_product_special`
-- ----
SELECT COUNT(DISTINCT t.TABLE_NAME) FROM information_schema.TABLES t JOIN information_schema.ENGINES e ON e.ENGINE = t.ENGINE WHERE t.TABLE_SCHEMA = DATABASE() AND e.TRANSACTIONS = 'YES' AND BINARY t.TABLE_NAME IN ('oc_product_related','oc_product_reward','oc_product_to_category','oc_product_description','oc_product_discount','oc_product_option_value','oc_product_option','oc_product_special','oc_product')
-- ----
SELECT @@max_allowed_packet
-- ----
DELETE FROM `oc_product_related` WHERE  (`related_id` = '30') AND (`product_id` = '47')
;
DELETE FROM `oc_product_related` WHERE  (`related_id` = '40') AND (`product_id` = '47')
;
DELETE FROM `oc_product_related` WHERE  (`related_id` = '42') AND (`product_id` = '47')
;
DELETE FROM `oc_product_related` WHERE  (`related_id` = '47') AND (`product_id` = '30')
;
DELETE FROM `oc_product_related` WHERE  (`related_id` = '47') AND (`product_id` = '40')
;
DELETE FROM `oc_product_related` WHERE  (`related_id` = '47') AND (`product_id` = '42')
;
DELETE FROM `oc_product_reward` WHERE  (`customer_group_id` = '1') AND (`product_id` = '30')
;
DELETE FROM `oc_product_reward` WHERE  (`customer_group_id` = '1') AND (`product_id` = '40')
;
DELETE FROM `oc_product_reward` WHERE  (`customer_group_id` = '1') AND (`product_id` = '42')
;
DELETE FROM `oc_product_to_category` WHERE  (`category_id` = '17') AND (`product_id` = '30')
;
DELETE FROM `oc_product_to_category` WHERE  (`category_id` = '17') AND (`product_id` = '40')
;
DELETE FROM `oc_product_to_category` WHERE  (`category_id` = '17') AND (`product_id` = '42')
;
INSERT INTO `oc_product_description` (`name`,`product_id`,`language_id`) VALUES ('Both\'s /*PREFIX*/; here',30,1) ON DUPLICATE KEY UPDATE `name`=VALUES(`name`),`product_id`=VALUES(`product_id`),`language_id`=VALUES(`language_id`)
;
INSERT INTO `oc_product_description` (`name`,`product_id`,`language_id`) VALUES ('Both\'s /*PREFIX*/; here',40,1) ON DUPLICATE KEY UPDATE `name`=VALUES(`name`),`product_id`=VALUES(`product_id`),`language_id`=VALUES(`language_id`)
;
INSERT INTO `oc_product_description` (`name`,`product_id`,`language_id`) VALUES ('Both\'s /*PREFIX*/; here',42,1) ON DUPLICATE KEY UPDATE `name`=VALUES(`name`),`product_id`=VALUES(`product_id`),`language_id`=VALUES(`language_id`)
;
INSERT INTO `oc_product_discount` (`customer_group_id`,`quantity`,`price`,`product_discount_id`,`product_id`) VALUES (1,10,9,441,30)
;
INSERT INTO `oc_product_discount` (`customer_group_id`,`quantity`,`price`,`product_discount_id`,`product_id`) VALUES (1,10,9,442,40)
;
INSERT INTO `oc_product_discount` (`customer_group_id`,`quantity`,`price`,`product_discount_id`,`product_id`) VALUES (1,10,9,443,42)
;
INSERT INTO `oc_product_option_value` (`product_option_id`,`option_id`,`price_prefix`,`points_prefix`,`weight_prefix`,`option_value_id`,`quantity`,`product_option_value_id`,`product_id`) VALUES (227,5,'+','+','+',39,3,17,30)
;
INSERT INTO `oc_product_option_value` (`product_option_id`,`option_id`,`price_prefix`,`points_prefix`,`weight_prefix`,`option_value_id`,`quantity`,`product_option_value_id`,`product_id`) VALUES (228,5,'+','+','+',39,3,18,40)
;
INSERT INTO `oc_product_option_value` (`product_option_id`,`option_id`,`price_prefix`,`points_prefix`,`weight_prefix`,`option_value_id`,`quantity`,`product_option_value_id`,`product_id`) VALUES (229,5,'+','+','+',39,3,19,42)
;
INSERT INTO `oc_product_option` (`required`,`option_id`,`product_option_id`,`product_id`) VALUES (0,5,227,30)
;
INSERT INTO `oc_product_option` (`required`,`option_id`,`product_option_id`,`product_id`) VALUES (0,5,228,40)
;
INSERT INTO `oc_product_option` (`required`,`option_id`,`product_option_id`,`product_id`) VALUES (0,5,229,42)
;
INSERT INTO `oc_product_related` (`related_id`,`product_id`) VALUES (30,47)
;
INSERT INTO `oc_product_related` (`related_id`,`product_id`) VALUES (40,47)
;
INSERT INTO `oc_product_related` (`related_id`,`product_id`) VALUES (42,47)
;
INSERT INTO `oc_product_related` (`related_id`,`product_id`) VALUES (47,30)
;
INSERT INTO `oc_product_related` (`related_id`,`product_id`) VALUES (47,40)
;
INSERT INTO `oc_product_related` (`related_id`,`product_id`) VALUES (47,42)
;
INSERT INTO `oc_product_reward` (`points`,`customer_group_id`,`product_id`) VALUES (5,1,30)
;
INSERT INTO `oc_product_reward` (`points`,`customer_group_id`,`product_id`) VALUES (5,1,40)
;
INSERT INTO `oc_product_reward` (`points`,`customer_group_id`,`product_id`) VALUES (5,1,42)
;
INSERT INTO `oc_product_special` (`customer_group_id`,`price`,`product_special_id`,`product_id`) VALUES (1,12.5,440,30)
;
INSERT INTO `oc_product_special` (`customer_group_id`,`price`,`product_special_id`,`product_id`) VALUES (1,12.5,441,40)
;
INSERT INTO `oc_product_special` (`customer_group_id`,`price`,`product_special_id`,`product_id`) VALUES (1,12.5,442,42)
;
INSERT INTO `oc_product_to_category` (`category_id`,`product_id`) VALUES (17,30)
;
INSERT INTO `oc_product_to_category` (`category_id`,`product_id`) VALUES (17,40)
;
INSERT INTO `oc_product_to_category` (`category_id`,`product_id`) VALUES (17,42)
;
UPDATE `oc_product` SET `quantity`=7,`date_modified`='<now>' WHERE (`product_id` = '30')
;
UPDATE `oc_product` SET `quantity`=7,`date_modified`='<now>' WHERE (`product_id` = '40')
;
UPDATE `oc_product` SET `quantity`=7,`date_modified`='<now>' WHERE (`product_id` = '42')
;

-- ----
SELECT t.`seo_url_id`,t.`query`,t.`keyword`,t.`store_id` FROM `oc_seo_url` AS t ;
-- ----
SELECT MAX(`seo_url_id`) FROM `oc_seo_url`
-- ----
