SELECT
  c.customer_id AS customer_id,
  c.email AS Name,
  c.firstname AS FirstName,
  c.lastname AS LastName,
  CONCAT(c.firstname, ' ', c.lastname) AS customer
FROM /*PREFIX*/customer c
/*FILTER*/
ORDER BY c.customer_id
