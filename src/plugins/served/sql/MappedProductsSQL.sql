SELECT
  p.product_id AS ProductID,
  p.model AS ProductCode,
  pd.name AS Product
FROM /*PREFIX*/product p
LEFT JOIN /*PREFIX*/product_description pd ON ((pd.product_id = p.product_id) AND (pd.language_id = %d))
/*FILTER*/
ORDER BY p.product_id
