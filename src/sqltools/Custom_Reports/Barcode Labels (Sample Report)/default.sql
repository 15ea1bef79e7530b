SELECT p.product_id, p.model, p.sku, IFNULL(pd.name, '') AS name, p.price,
  IF(p.sku <> '', p.sku, p.model) AS barcode
FROM /*PREFIX*/product p
LEFT JOIN /*PREFIX*/product_description pd
  ON pd.product_id = p.product_id AND pd.language_id = /*CURRENT_LANGUAGE_ID*/
WHERE p.product_id /*PRODUCTS_ID_LIST*/
ORDER BY pd.name, p.product_id
