SELECT o.order_id,
  IF(o.invoice_no > 0, CONCAT(o.invoice_prefix, o.invoice_no), '') AS invoice_number,
  o.store_name, o.store_url, o.date_added, o.customer_id, o.firstname, o.lastname, o.email,
  o.telephone, o.payment_method, o.shipping_method, o.comment, o.currency_code, o.currency_value,
  CONCAT_WS(CHAR(10 USING utf8), NULLIF(TRIM(CONCAT(o.payment_firstname, ' ', o.payment_lastname)), ''),
    NULLIF(o.payment_company, ''), NULLIF(o.payment_address_1, ''),
    NULLIF(o.payment_address_2, ''),
    NULLIF(TRIM(CONCAT(o.payment_city, ' ', o.payment_postcode)), ''),
    NULLIF(o.payment_zone, ''), NULLIF(o.payment_country, '')) AS payment_address,
  CONCAT_WS(CHAR(10 USING utf8), NULLIF(TRIM(CONCAT(o.shipping_firstname, ' ', o.shipping_lastname)), ''),
    NULLIF(o.shipping_company, ''), NULLIF(o.shipping_address_1, ''),
    NULLIF(o.shipping_address_2, ''),
    NULLIF(TRIM(CONCAT(o.shipping_city, ' ', o.shipping_postcode)), ''),
    NULLIF(o.shipping_zone, ''), NULLIF(o.shipping_country, '')) AS shipping_address,
  o.total * o.currency_value AS total,
  IFNULL(os.name, '') AS order_status
FROM /*PREFIX*/order o
LEFT JOIN /*PREFIX*/order_status os
  ON os.order_status_id = o.order_status_id AND os.language_id = /*CURRENT_LANGUAGE_ID*/
WHERE o.order_id /*ORDERS_ID_LIST*/
ORDER BY o.order_id
