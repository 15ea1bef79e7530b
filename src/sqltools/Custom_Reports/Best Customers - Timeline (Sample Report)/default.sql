SELECT c.customer_id, c.firstname, c.lastname, c.email, :StartDate AS start_date,
  :FinishDate AS finish_date, COUNT(o.order_id) AS orders_count, SUM(o.total * o.currency_value) AS orders_total
FROM /*PREFIX*/customer c
JOIN /*PREFIX*/order o ON o.customer_id = c.customer_id
WHERE c.customer_id /*CUSTOMERS_ID_LIST*/
  AND o.order_status_id > 0
  AND o.date_added >= :StartDate
  AND o.date_added < DATE_ADD(:FinishDate, INTERVAL 1 DAY)
GROUP BY c.customer_id, c.firstname, c.lastname, c.email
ORDER BY orders_total DESC, c.customer_id
