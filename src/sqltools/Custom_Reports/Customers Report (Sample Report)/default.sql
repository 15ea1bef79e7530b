SELECT c.customer_id, c.firstname, c.lastname, c.email, c.telephone, c.date_added,
  IFNULL(cgd.name, '') AS customer_group, IF(c.status = 1, 'Enabled', 'Disabled') AS status
FROM /*PREFIX*/customer c
LEFT JOIN /*PREFIX*/customer_group_description cgd
  ON cgd.customer_group_id = c.customer_group_id AND cgd.language_id = /*CURRENT_LANGUAGE_ID*/
WHERE c.customer_id /*CUSTOMERS_ID_LIST*/
ORDER BY c.lastname, c.firstname, c.customer_id
