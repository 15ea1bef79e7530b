SELECT p.product_id AS ProductID, p.sku AS ProductCode, /*ADDIT_FIELDS*/
  pd.name AS Product, CAST('' AS CHAR(255)) AS LongDescr, CAST('' AS CHAR(255)) AS ShortDescr,
  m.name AS Manufacturer
FROM /*PREFIX*/product p
LEFT JOIN /*PREFIX*/product_description pd ON pd.product_id = p.product_id AND pd.language_id = %d
LEFT JOIN /*PREFIX*/manufacturer m ON m.manufacturer_id = p.manufacturer_id
/*FILTER*/
GROUP BY p.product_id
ORDER BY pd.name
LIMIT 30000
