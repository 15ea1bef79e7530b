SELECT o.order_id, o.invoice_no, o.invoice_prefix, o.store_name, o.store_url, o.date_added,
  o.firstname, o.lastname, o.telephone, o.payment_method, o.currency_code,
  o.total * o.currency_value AS total
FROM /*PREFIX*/order o
WHERE o.order_id /*ORDERS_ID_LIST*/
ORDER BY o.order_id
