SELECT op.order_product_id, op.order_id, op.product_id, op.name, op.model, op.quantity,
  op.price * o.currency_value AS price,
  op.total * o.currency_value AS total,
  op.tax * o.currency_value AS tax
FROM /*PREFIX*/order_product op
JOIN /*PREFIX*/order o ON o.order_id = op.order_id
WHERE op.order_id /*ORDERS_ID_LIST*/
ORDER BY op.order_id, op.order_product_id
