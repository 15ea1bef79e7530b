SELECT p.product_id, p.model, IFNULL(pd.name, '') AS name, p.viewed, p.quantity, p.price
FROM /*PREFIX*/product p
LEFT JOIN /*PREFIX*/product_description pd
  ON pd.product_id = p.product_id AND pd.language_id = /*CURRENT_LANGUAGE_ID*/
ORDER BY p.viewed DESC, pd.name
LIMIT 100
