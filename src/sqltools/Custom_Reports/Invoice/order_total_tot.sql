SELECT ot.order_total_id, ot.order_id, ot.code, ot.title,
  ot.value * o.currency_value AS value, ot.sort_order
FROM /*PREFIX*/order_total ot
JOIN /*PREFIX*/order o ON o.order_id = ot.order_id
WHERE ot.order_id /*ORDERS_ID_LIST*/ AND ot.code = 'total'
ORDER BY ot.order_id, ot.sort_order, ot.order_total_id
