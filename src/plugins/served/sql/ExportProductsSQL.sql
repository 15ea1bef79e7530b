SELECT
  p.product_id AS ProductID,
  p.model AS ProductCode,
  pd.name AS Product,
  p.price AS Price,
  p.status AS Active,
  CAST(IF(pd.description IS NULL OR TRIM(pd.description) = '', '', pd.description) AS CHAR) AS Description,
  p.quantity AS Quantity,
  p.weight AS Weight
FROM /*PREFIX*/product p
LEFT JOIN /*PREFIX*/product_description pd ON ((pd.product_id = p.product_id) AND (pd.language_id = %d))
/*FILTER*/
GROUP BY p.product_id
ORDER BY p.product_id
