SELECT o.order_id, o.date_added, o.firstname, o.lastname, o.email, o.currency_code,
  IFNULL(os.name, '') AS order_status, o.total * o.currency_value AS order_total,
  op.order_product_id, op.name AS product_name, op.model, op.quantity,
  op.price * o.currency_value AS price, op.total * o.currency_value AS product_total
FROM /*PREFIX*/order o
JOIN /*PREFIX*/order_product op ON op.order_id = o.order_id
LEFT JOIN /*PREFIX*/order_status os
  ON os.order_status_id = o.order_status_id AND os.language_id = /*CURRENT_LANGUAGE_ID*/
WHERE o.order_id /*ORDERS_ID_LIST*/
ORDER BY o.order_id, op.order_product_id
