SELECT o.order_id, o.date_added, o.firstname, o.lastname, o.email,
  IFNULL(os.name, '') AS order_status, o.total * o.currency_value AS total, o.currency_code
FROM /*PREFIX*/order o
LEFT JOIN /*PREFIX*/order_status os
  ON os.order_status_id = o.order_status_id AND os.language_id = /*CURRENT_LANGUAGE_ID*/
WHERE o.order_id /*ORDERS_ID_LIST*/
ORDER BY o.order_id
