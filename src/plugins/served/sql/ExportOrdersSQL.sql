SELECT
  o.order_id AS OrderID,
  o.email AS Name,
  o.date_added AS `Date`,
  os.name AS Status,
  o.firstname AS FirstName,
  o.lastname AS LastName,
  o.payment_company AS Company,
  o.telephone AS Phone,
  '' AS URL,
  o.email AS Email
FROM `/*PREFIX*/order` o
LEFT JOIN `/*PREFIX*/order_status` os ON ((os.order_status_id = o.order_status_id) AND (os.language_id = %d))
/*FILTER*/
ORDER BY o.order_id
