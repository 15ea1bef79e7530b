SELECT op.product_id, op.name, op.model, SUM(op.quantity) AS quantity,
  SUM(op.total * o.currency_value) AS total, COUNT(DISTINCT op.order_id) AS orders_count
FROM /*PREFIX*/order_product op
JOIN /*PREFIX*/order o ON o.order_id = op.order_id
WHERE op.order_id /*ORDERS_ID_LIST*/
GROUP BY op.product_id, op.name, op.model
ORDER BY quantity DESC, op.name
