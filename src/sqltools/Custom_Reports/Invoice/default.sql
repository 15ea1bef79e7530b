SELECT o.order_id, o.invoice_no, o.invoice_prefix, o.store_name, o.store_url, o.date_added,
  o.customer_id, o.firstname, o.lastname, o.email, o.telephone,
  o.payment_firstname, o.payment_lastname, o.payment_company, o.payment_address_1,
  o.payment_address_2, o.payment_city, o.payment_postcode, o.payment_zone, o.payment_country,
  o.payment_method,
  o.shipping_firstname, o.shipping_lastname, o.shipping_company, o.shipping_address_1,
  o.shipping_address_2, o.shipping_city, o.shipping_postcode, o.shipping_zone, o.shipping_country,
  o.shipping_method, o.comment, o.currency_code, o.currency_value,
  o.total * o.currency_value AS total,
  IFNULL(os.name, '') AS order_status
FROM /*PREFIX*/order o
LEFT JOIN /*PREFIX*/order_status os
  ON os.order_status_id = o.order_status_id AND os.language_id = /*CURRENT_LANGUAGE_ID*/
WHERE o.order_id /*ORDERS_ID_LIST*/
ORDER BY o.order_id
