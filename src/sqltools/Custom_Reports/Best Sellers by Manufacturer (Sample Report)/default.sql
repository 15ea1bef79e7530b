SELECT IFNULL(NULLIF(m.name, ''), '(No Manufacturer)') AS manufacturer, op.product_id, op.name, op.model,
  SUM(op.quantity) AS quantity_sold, SUM(op.total * o.currency_value) AS total_sold
FROM /*PREFIX*/order_product op
JOIN /*PREFIX*/order o ON o.order_id = op.order_id
LEFT JOIN /*PREFIX*/product p ON p.product_id = op.product_id
LEFT JOIN /*PREFIX*/manufacturer m ON m.manufacturer_id = p.manufacturer_id
WHERE op.product_id /*PRODUCTS_ID_LIST*/ AND o.order_status_id > 0
GROUP BY manufacturer, op.product_id, op.name, op.model
ORDER BY manufacturer, quantity_sold DESC, op.name
